// Drives the launcher's GET, disk-space check and archive download and prints
// what came out as key=value lines (UTF-8), for the scenarios to judge.
//
//   https_probe get <url> memory|file <path> [receive_ms]
//   https_probe to-memory <url> [receive_ms]
//   https_probe disk <folder> <need_mb>
//   https_probe download <folder> <link> <checksum> <size> <name> <release>
//               [first_pause_ms [receive_ms [archive_out]]]
//
// get hashes every piece with SHA-256 in both modes; download and disk log to
// launcher.log in the given folder, which is also the working folder. A line
// on standard input cancels the transfers, as a stop request does; download
// writes the archive it returns to archive_out.
#include <windows.h>
#include <bcrypt.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>

#include "provisioning/archive_transfer.h"
#include "provisioning/digest.h"
#include "provisioning/download.h"
#include "provisioning/failure_report.h"
#include "provisioning/https_client.h"
#include "provisioning/working_folder.h"
#include "win/log.h"
#include "win/settings.h"
#include "win_base/paths.h"

namespace {

void print_line(const char* key, const char* value) {
    char line[8192];
    int length = snprintf(line, sizeof line, "%s=%s\n", key, value);
    if (length < 0 || length >= (int)sizeof line) length = (int)sizeof line - 1;
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), line, (DWORD)length, &written, nullptr);
}

void print_wide(const char* key, const wchar_t* value) {
    char utf8[4096];
    if (WideCharToMultiByte(CP_UTF8, 0, value, -1, utf8, sizeof utf8, nullptr, nullptr) == 0)
        utf8[0] = 0;
    print_line(key, utf8);
}

void print_number(const char* key, unsigned long long value) {
    char text[32];
    snprintf(text, sizeof text, "%llu", value);
    print_line(key, text);
}

void print_hex(const char* key, const uint8_t* bytes, size_t nbytes) {
    char text[2 * DIGEST_MAX_NBYTES + 1] = "";
    for (size_t i = 0; i < nbytes && i < DIGEST_MAX_NBYTES; i++)
        snprintf(text + 2 * i, 3, "%02x", bytes[i]);
    print_line(key, text);
}

void print_sha256(const char* key, const void* bytes, size_t nbytes) {
    ByteRange range = {(const uint8_t*)bytes, nbytes};
    uint8_t digest[DIGEST_MAX_NBYTES];
    size_t digest_nbytes = 0;
    char reason[300];
    compute_digest(8, &range, 1, digest, &digest_nbytes, reason, sizeof reason);
    print_hex(key, digest, digest_nbytes);
}

void to_utf8(const wchar_t* text, char* out, size_t capacity) {
    if (WideCharToMultiByte(CP_UTF8, 0, text, -1, out, (int)capacity, nullptr, nullptr) == 0)
        out[0] = 0;
}

int probe_get(int argc, wchar_t** argv) {
    if (argc < 4) return 2;
    bool file_mode = wcscmp(argv[3], L"file") == 0;
    int next = file_mode ? 5 : 4;
    if (argc < next) return 2;
    if (argc > next) http_timeouts.receive_ms = _wtoi(argv[next]);

    HttpSink sink;
    BCRYPT_ALG_HANDLE provider = nullptr;
    if (BCryptOpenAlgorithmProvider(&provider, BCRYPT_SHA256_ALGORITHM, nullptr, 0) != 0 ||
        BCryptCreateHash(provider, &sink.hash, nullptr, 0, nullptr, 0, 0) != 0)
        return 2;
    if (file_mode) {
        sink.file = CreateFileW(argv[4], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
        if (sink.file == INVALID_HANDLE_VALUE) return 2;
    }
    wchar_t error[HTTP_ERROR_CAPACITY];
    bool ok = http_get(argv[2], &sink, error);
    if (file_mode) CloseHandle(sink.file);
    uint8_t digest[32];
    BCryptFinishHash(sink.hash, digest, sizeof digest, 0);
    BCryptDestroyHash(sink.hash);
    BCryptCloseAlgorithmProvider(provider, 0);

    print_number("ok", ok);
    print_wide("error", error);
    print_number("expected", sink.expected);
    print_number("received", sink.received);
    print_hex("hash", digest, sizeof digest);
    if (!file_mode) {
        print_number("length", sink.length);
        print_number("capacity", sink.capacity);
        print_number("terminated", sink.buffer && sink.buffer[sink.length] == 0);
        if (sink.buffer) print_sha256("memory_sha256", sink.buffer, sink.length);
        free(sink.buffer);
    }
    return 0;
}

int probe_to_memory(int argc, wchar_t** argv) {
    if (argc < 3) return 2;
    if (argc > 3) http_timeouts.receive_ms = _wtoi(argv[3]);
    char* answer = nullptr;
    uint32_t nbytes = 0;
    wchar_t error[HTTP_ERROR_CAPACITY];
    bool ok = http_get_to_memory(argv[2], &answer, &nbytes, error);
    print_number("ok", ok);
    print_wide("error", error);
    print_number("length", nbytes);
    print_number("terminated", answer && answer[nbytes] == 0);
    if (answer) print_sha256("memory_sha256", answer, nbytes);
    free(answer);
    return 0;
}

void use_working_folder(const wchar_t* folder) {
    load_settings();
    lstrcpynW(settings.working_dir, folder, PATH_CAPACITY);
    wchar_t log_path[PATH_CAPACITY];
    working_path(L"launcher.log", log_path);
    set_log_target(log_path, 0, 1);
    open_launcher_log();
}

int probe_disk(int argc, wchar_t** argv) {
    if (argc < 4) return 2;
    use_working_folder(argv[2]);
    bool ok = check_disk_space(argv[2], _wcstoui64(argv[3], nullptr, 10), L"for the probe");
    print_number("ok", ok);
    print_wide("failure", last_provisioning_failure());
    return 0;
}

DWORD WINAPI cancel_on_input(void*) {
    char line[16];
    DWORD got = 0;
    if (ReadFile(GetStdHandle(STD_INPUT_HANDLE), line, sizeof line, &got, nullptr) && got > 0)
        http_cancel_transfers();
    return 0;
}

bool write_file(const wchar_t* path, const char* bytes, size_t nbytes) {
    HANDLE file =
        CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    bool ok = WriteFile(file, bytes, (DWORD)nbytes, &written, nullptr) && written == nbytes;
    CloseHandle(file);
    return ok;
}

int probe_download(int argc, wchar_t** argv) {
    if (argc < 8) return 2;
    if (argc > 8) archive_resume_first_pause_ms = (uint32_t)_wtoi(argv[8]);
    if (argc > 9) http_timeouts.receive_ms = _wtoi(argv[9]);
    CloseHandle(CreateThread(nullptr, 0, cancel_on_input, nullptr, 0, nullptr));
    use_working_folder(argv[2]);
    ReleaseAsset asset;
    memset(&asset, 0, sizeof asset);
    to_utf8(argv[3], asset.link, sizeof asset.link);
    to_utf8(argv[4], asset.checksum, sizeof asset.checksum);
    to_utf8(argv[5], asset.size, sizeof asset.size);
    to_utf8(argv[6], asset.name, sizeof asset.name);
    to_utf8(argv[7], asset.release_name, sizeof asset.release_name);
    char* archive = nullptr;
    size_t nbytes = 0;
    bool ok = download_java_archive(asset, &archive, &nbytes);
    print_number("ok", ok);
    print_wide("failure", last_provisioning_failure());
    print_number("archive_nbytes", nbytes);
    print_number("terminated", archive && archive[nbytes] == 0);
    if (archive) print_sha256("archive_sha256", archive, nbytes);
    if (archive && argc > 10 && !write_file(argv[10], archive, nbytes)) return 2;
    free(archive);
    return 0;
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    struct Command {
        const wchar_t* name;
        int (*run)(int, wchar_t**);
    };
    static const Command commands[] = {
        {L"get", probe_get},
        {L"to-memory", probe_to_memory},
        {L"disk", probe_disk},
        {L"download", probe_download},
    };
    for (const Command& command : commands)
        if (argc >= 2 && wcscmp(argv[1], command.name) == 0) return command.run(argc, argv);
    return 2;
}
