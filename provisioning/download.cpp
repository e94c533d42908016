#include "provisioning/download.h"

#include <windows.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "common/java_version.h"
#include "provisioning/archive_transfer.h"
#include "provisioning/failure_report.h"
#include "provisioning/host.h"
#include "provisioning/https_client.h"
#include "provisioning/whole_file.h"
#include "provisioning/own_java_folder.h"
#include "provisioning/replace_name.h"
#include "provisioning/working_folder.h"
#include "win_base/error_text.h"
#include "win_base/paths.h"
#include "win_base/text.h"

namespace {

constexpr int LINK_CAPACITY = 2048; // UTF-16 units; the UTF-8 link holds at most 2047 bytes

// GetDiskFreeSpaceExW is asked about the full path; only a drive root keeps
// its trailing backslash.
void disk_check_folder(const wchar_t* folder, wchar_t* out) {
    DWORD length = GetFullPathNameW(folder, PATH_CAPACITY, out, nullptr);
    if (length == 0 || length >= (DWORD)PATH_CAPACITY) {
        lstrcpynW(out, folder, PATH_CAPACITY);
        length = (DWORD)lstrlenW(out);
    }
    if (length > 3 && out[length - 1] == L'\\') out[length - 1] = 0;
}

void format_hex(const uint8_t* bytes, size_t nbytes, char* out) {
    for (size_t i = 0; i < nbytes; i++)
        snprintf(out + 2 * i, 3, "%02x", bytes[i]);
    out[2 * nbytes] = 0;
}

// Java.download made anew. The file is read back through this handle, which
// lets no one else open it, so the bytes checked and unpacked are the bytes
// that were hashed. It goes with the handle, so that no end of the launcher
// leaves it, and whatever took the name since the deletion before (a link to
// someone's file) is refused, never written through or deleted.
HANDLE create_download_file(const wchar_t* path, DWORD delete_error) {
    HANDLE file = CreateFileW(
        path, GENERIC_READ | GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
        FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file != INVALID_HANDLE_VALUE) return file;
    // A file that is still there could not be deleted; that says why.
    DWORD error = GetLastError();
    if (error == ERROR_FILE_EXISTS && delete_error != 0 && delete_error != ERROR_FILE_NOT_FOUND)
        error = delete_error;
    const wchar_t* reason = system_error_text(error);
    report_provisioning_failure(L"Can't write %ls: %ls%ls %ls needs to write in "
                                L"its own folder to download Java.",
                                path, reason, sentence_stop(reason), provisioning_host.product);
    return INVALID_HANDLE_VALUE;
}

// GETs the archive into `file`, hashing it on the way and resuming a transfer
// that breaks off, and gives the SHA-256 as lower-case hexadecimal in
// `digest_text`.
bool fetch_and_hash(const ReleaseAsset& asset, HANDLE file, char* digest_text) {
    wchar_t link[LINK_CAPACITY];
    if (MultiByteToWideChar(CP_UTF8, 0, asset.link, -1, link, LINK_CAPACITY) == 0)
        link[0] = 0; // the GET then refuses it as not an address

    provisioning_log(L"Downloading %hs (Temurin %hs)", asset.name, asset.release_name);
    uint8_t digest[ARCHIVE_SHA256_NBYTES];
    wchar_t error[HTTP_ERROR_CAPACITY];
    switch (transfer_archive(link, file, digest, error)) {
    case ARCHIVE_TRANSFERRED:
        format_hex(digest, sizeof digest, digest_text);
        return true;
    case ARCHIVE_NOT_TRANSFERRED:
        report_provisioning_failure(L"%hs could not be downloaded: %ls", asset.name, error);
        return false;
    case ARCHIVE_NO_SHA256:
        break;
    }
    report_provisioning_failure(L"Windows gave no SHA-256 to check the download with");
    return false;
}

bool checksum_matches(const ReleaseAsset& asset, const char* digest_text) {
    if (strcmp(digest_text, asset.checksum) == 0) return true;
    report_provisioning_failure(L"%hs has the SHA-256 %hs, Adoptium names %hs: not used",
                                asset.name, digest_text, asset.checksum);
    return false;
}

// The whole download, from the handle it was written through.
char* read_back(HANDLE file, const wchar_t* path, size_t* nbytes) {
    char* bytes = read_whole_handle(file, nbytes);
    if (!bytes)
        report_provisioning_failure(L"Can't read %ls back: %ls", path,
                                    system_error_text(GetLastError()));
    return bytes;
}

} // namespace

bool check_disk_space(const wchar_t* folder, uint64_t need_mb, const wchar_t* purpose) {
    wchar_t checked[PATH_CAPACITY];
    disk_check_folder(folder, checked);
    ULARGE_INTEGER available;
    if (!GetDiskFreeSpaceExW(checked, &available, nullptr, nullptr)) return true;
    uint64_t free_mb = available.QuadPart >> 20;
    if (free_mb >= need_mb) return true;
    report_provisioning_failure(L"There is not enough free disk space for Java "
                                L"in %ls: it needs about %I64u MB %ls, and "
                                L"the drive has %I64u MB free. Free some space "
                                L"on it (or install Java " RECOMMENDED_JAVA_TEXT L" or later "
                                L"yourself), then start %ls again.",
                                checked, need_mb, purpose, free_mb, provisioning_host.product);
    return false;
}

bool download_java_archive(const ReleaseAsset& asset, char** archive, size_t* archive_nbytes) {
    *archive = nullptr;
    *archive_nbytes = 0;
    wchar_t path[PATH_CAPACITY];
    own_java_path(JAVA_DOWNLOAD_FILE_WIDE.text, path);
    // What an interrupted run left behind would otherwise count against the
    // free space and outlive a download that never starts. A link there goes
    // as the link alone (DeleteFileW would delete its target under Wine).
    DWORD delete_error = remove_name(path);
    if (asset.size[0] && !check_disk_space(own_java_folder(), download_space_need_mb(asset.size),
                                           L"to be downloaded and unpacked"))
        return false;
    HANDLE file = create_download_file(path, delete_error);
    if (file == INVALID_HANDLE_VALUE) return false;

    char digest_text[2 * ARCHIVE_SHA256_NBYTES + 1];
    size_t nbytes = 0;
    char* bytes = nullptr;
    if (fetch_and_hash(asset, file, digest_text) && checksum_matches(asset, digest_text))
        bytes = read_back(file, path, &nbytes);
    CloseHandle(file);
    // The handle's own file went on close; a file put at the name meanwhile
    // goes by its name, as the name alone if it is a link.
    remove_name(path);
    *archive = bytes;
    *archive_nbytes = bytes ? nbytes : 0;
    return bytes != nullptr;
}
