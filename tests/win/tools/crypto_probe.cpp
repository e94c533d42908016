// Drives the launcher's digest and RSA steps and prints what came out as
// key=value lines, for the scenarios to judge.
//
//   crypto_probe digest <hash_algorithm> <file> [<hex bytes> ...]
//   crypto_probe rsa <hash_algorithm> <modulus hex> <digest hex> <signature hex>
#include <windows.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>

#include "provisioning/digest.h"
#include "provisioning/rsa_verify.h"

namespace {

constexpr size_t EXTRA_RANGES = 7;
constexpr size_t EXTRA_RANGE_NBYTES = 1024;

void print_line(const char* key, const char* value) {
    char line[1024];
    int length = snprintf(line, sizeof line, "%s=%s\n", key, value);
    if (length < 0 || length >= (int)sizeof line) length = (int)sizeof line - 1;
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), line, (DWORD)length, &written, nullptr);
}

void print_hex(const char* key, const uint8_t* bytes, size_t nbytes) {
    char text[2 * DIGEST_MAX_NBYTES + 1] = "";
    for (size_t i = 0; i < nbytes && i < DIGEST_MAX_NBYTES; i++)
        snprintf(text + 2 * i, 3, "%02x", bytes[i]);
    print_line(key, text);
}

// Hex digits into bytes; the byte count, or -1 when it is not hex or too long.
int parse_hex(const wchar_t* text, uint8_t* out, size_t capacity) {
    size_t length = wcslen(text);
    if (length % 2 != 0 || length / 2 > capacity) return -1;
    for (size_t i = 0; i < length / 2; i++) {
        wchar_t pair[3] = {text[2 * i], text[2 * i + 1], 0};
        wchar_t* end = nullptr;
        unsigned long value = wcstoul(pair, &end, 16);
        if (*end != 0) return -1;
        out[i] = (uint8_t)value;
    }
    return (int)(length / 2);
}

uint8_t* read_file(const wchar_t* path, size_t* nbytes) {
    HANDLE file =
        CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return nullptr;
    LARGE_INTEGER size;
    uint8_t* bytes = nullptr;
    DWORD got = 0;
    if (GetFileSizeEx(file, &size) && size.QuadPart < 0x40000000 &&
        (bytes = (uint8_t*)malloc((size_t)size.QuadPart + 1)) != nullptr &&
        !ReadFile(file, bytes, (DWORD)size.QuadPart, &got, nullptr)) {
        free(bytes);
        bytes = nullptr;
    }
    CloseHandle(file);
    *nbytes = got;
    return bytes;
}

int probe_digest(int argc, wchar_t** argv) {
    if (argc < 4 || (size_t)argc > 4 + EXTRA_RANGES) return 2;
    size_t file_nbytes = 0;
    uint8_t* file = read_file(argv[3], &file_nbytes);
    if (!file) return 2;
    static uint8_t extra[EXTRA_RANGES][EXTRA_RANGE_NBYTES];
    ByteRange ranges[1 + EXTRA_RANGES];
    size_t count = 0;
    ranges[count++] = {file, file_nbytes};
    for (int i = 4; i < argc; i++, count++) {
        int nbytes = parse_hex(argv[i], extra[count - 1], EXTRA_RANGE_NBYTES);
        if (nbytes < 0) return 2;
        ranges[count] = {extra[count - 1], (size_t)nbytes};
    }
    uint8_t digest[DIGEST_MAX_NBYTES];
    size_t digest_nbytes = 0;
    char reason[300] = "";
    bool ok = compute_digest(_wtoi(argv[2]), ranges, count, digest, &digest_nbytes, reason,
                             sizeof reason);
    print_line("ok", ok ? "1" : "0");
    print_hex("digest", digest, digest_nbytes);
    print_line("reason", reason);
    free(file);
    return 0;
}

int probe_rsa(int argc, wchar_t** argv) {
    if (argc != 6) return 2;
    uint8_t modulus[RSA_MODULUS_NBYTES];
    uint8_t digest[DIGEST_MAX_NBYTES];
    uint8_t signature[RSA_SIGNATURE_NBYTES];
    int digest_nbytes = parse_hex(argv[4], digest, sizeof digest);
    if (parse_hex(argv[3], modulus, sizeof modulus) != (int)sizeof modulus || digest_nbytes < 0 ||
        parse_hex(argv[5], signature, sizeof signature) != (int)sizeof signature)
        return 2;
    char reason[300] = "";
    bool ok = rsa_signature_matches(modulus, _wtoi(argv[2]), digest, (size_t)digest_nbytes,
                                    signature, reason, sizeof reason);
    print_line("ok", ok ? "1" : "0");
    print_line("reason", reason);
    return 0;
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc >= 2 && wcscmp(argv[1], L"digest") == 0) return probe_digest(argc, argv);
    if (argc >= 2 && wcscmp(argv[1], L"rsa") == 0) return probe_rsa(argc, argv);
    return 2;
}
