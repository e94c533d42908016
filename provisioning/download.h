// The JRE archive from Adoptium: the disk-space check, the download into
// Java.download with its SHA-256 computed on the way, the comparison with the
// checksum Adoptium names, and the archive read back into memory.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "common/disk_space_need.h"
#include "provisioning/adoptium.h"

constexpr wchar_t DOWNLOAD_FILE[] = L"Java.download";

// True when the drive of `folder` has at least `need_mb` megabytes free for
// the caller, or when its free space cannot be found out. Otherwise reports
// the shortage (`purpose` says what the space is for) and returns false.
bool check_disk_space(const wchar_t* folder, uint64_t need_mb, const wchar_t* purpose);

// Downloads the archive `asset` names into Java.download in the working
// folder and checks it. On success `*archive` (malloc, NUL-terminated, freed
// by the caller) holds the `*archive_nbytes` bytes of the archive and the file
// is gone. On failure the failure has been reported, nothing is returned and
// no Java.download is left, not even one that an interrupted run left.
bool download_java_archive(const ReleaseAsset& asset, char** archive, size_t* archive_nbytes);
