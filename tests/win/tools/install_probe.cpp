// Times the steps of the own-Java installation that work on the archive in
// memory, for the installation benchmark. Linked with the test key.
//
//   install_probe check <folder> <archive> <name> <signature link>
//       reads the archive, then times its SHA-256 and the whole signature
//       check (fetch, packet, digest, RSA); logs to launcher.log in folder
//   install_probe unpack <folder> <archive>
//       times the unpacking into <folder>\Java
#include <windows.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>

#include "provisioning/digest.h"
#include "provisioning/openpgp.h"
#include "provisioning/whole_file.h"
#include "provisioning/zip_inflate.h"
#include "win/log.h"
#include "win/settings.h"
#include "win_base/paths.h"

namespace {

double seconds_since(const LARGE_INTEGER& start) {
    LARGE_INTEGER now, frequency;
    QueryPerformanceCounter(&now);
    QueryPerformanceFrequency(&frequency);
    return double(now.QuadPart - start.QuadPart) / double(frequency.QuadPart);
}

void use_folder(const wchar_t* folder) {
    lstrcpynW(settings.working_dir, folder, PATH_CAPACITY);
    _snwprintf(settings.log_file, PATH_CAPACITY, L"%ls\\launcher.log", folder);
    settings.log_file[PATH_CAPACITY - 1] = L'\0';
    open_launcher_log();
}

int check(const wchar_t* archive_path, const wchar_t* name, const wchar_t* link) {
    size_t nbytes = 0;
    char* archive = read_whole_file(archive_path, &nbytes);
    if (!archive) return 1;
    ReleaseAsset asset = {};
    WideCharToMultiByte(CP_UTF8, 0, name, -1, asset.name, sizeof asset.name, nullptr, nullptr);
    WideCharToMultiByte(CP_UTF8, 0, link, -1, asset.signature_link, sizeof asset.signature_link,
                        nullptr, nullptr);

    LARGE_INTEGER start;
    QueryPerformanceCounter(&start);
    ByteRange whole = {(const uint8_t*)archive, nbytes};
    uint8_t digest[DIGEST_MAX_NBYTES];
    size_t digest_nbytes = 0;
    char reason[128];
    bool hashed = compute_digest(8, &whole, 1, digest, &digest_nbytes, reason, sizeof reason);
    double sha256 = seconds_since(start);

    QueryPerformanceCounter(&start);
    bool signed_ok = verify_openpgp_signature((const uint8_t*)archive, nbytes, asset, L"Bench");
    double signature = seconds_since(start);
    free(archive);
    printf("bytes=%zu\nsha256_ok=%d\nsha256_s=%.4f\nsignature_ok=%d\nsignature_s=%.4f\n", nbytes,
           hashed, sha256, signed_ok, signature);
    return hashed && signed_ok ? 0 : 1;
}

int unpack(const wchar_t* folder, const wchar_t* archive_path) {
    size_t nbytes = 0;
    char* archive = read_whole_file(archive_path, &nbytes);
    if (!archive) return 1;
    wchar_t target[PATH_CAPACITY];
    _snwprintf(target, PATH_CAPACITY, L"%ls\\Java", folder);
    target[PATH_CAPACITY - 1] = L'\0';
    if (!create_folder_levels(target)) return 1;
    LARGE_INTEGER start;
    QueryPerformanceCounter(&start);
    UnzipFailure failure;
    int result = unzip_java_archive((const uint8_t*)archive, nbytes, target, &failure);
    double elapsed = seconds_since(start);
    free(archive);
    printf("unpacked=%d\nunpack_s=%.4f\n", result == 0, elapsed);
    if (result != 0) printf("reason=%s\n", failure.reason);
    return result;
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc == 6 && wcscmp(argv[1], L"check") == 0) {
        use_folder(argv[2]);
        return check(argv[3], argv[4], argv[5]);
    }
    if (argc == 4 && wcscmp(argv[1], L"unpack") == 0) {
        use_folder(argv[2]);
        return unpack(argv[2], argv[3]);
    }
    fprintf(stderr, "usage: install_probe check <folder> <archive> <name> <signature link>\n"
                    "       install_probe unpack <folder> <archive>\n");
    return 2;
}
