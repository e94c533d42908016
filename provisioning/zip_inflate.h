// Unpacking the checked JRE archive into the Java folder with Win32 calls:
// the shared zip walk checks and inflates every entry, this writes it.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "common/zip_reader.h"

// Creates `folder` with all missing levels. An existing folder counts as
// success; otherwise false with the last error set.
bool create_folder_levels(wchar_t* folder);

// Unpacks every entry below the archive's top folder into `target`, which
// exists. Returns 0 on success, 1 with `failure` filled in; what was written
// stays for the caller to remove.
int unzip_java_archive(const uint8_t* archive, size_t archive_nbytes, const wchar_t* target,
                       UnzipFailure* failure);

// Writes one entry below the folder `context` (a const wchar_t*), as the zip
// walk calls it.
int write_unpacked_entry(void* context, const UnpackedEntry& entry, uint32_t* system_error);
