#include "provisioning/archive_transfer.h"

#include <bcrypt.h>
#include <wchar.h>

#include "common/download_resume.h"
#include "provisioning/host.h"
#include "provisioning/https_client.h"
#include "win_base/error_text.h"

uint32_t archive_resume_first_pause_ms = DOWNLOAD_RESUME_FIRST_PAUSE_MS;

namespace {

struct Sha256 {
    BCRYPT_ALG_HANDLE provider = nullptr;
    BCRYPT_HASH_HANDLE hash = nullptr;
};

bool open_sha256(Sha256* sha) {
    return BCryptOpenAlgorithmProvider(&sha->provider, BCRYPT_SHA256_ALGORITHM, nullptr, 0) == 0 &&
           BCryptCreateHash(sha->provider, &sha->hash, nullptr, 0, nullptr, 0, 0) == 0;
}

void close_sha256(Sha256* sha) {
    if (sha->hash) BCryptDestroyHash(sha->hash);
    if (sha->provider) BCryptCloseAlgorithmProvider(sha->provider, 0);
    sha->hash = nullptr;
    sha->provider = nullptr;
}

// Empties the file and begins the hash anew, for a download from the start.
ArchiveTransferResult start_over(HttpSink* sink, Sha256* sha, wchar_t* error) {
    LARGE_INTEGER start = {};
    if (!SetFilePointerEx(sink->file, start, nullptr, FILE_BEGIN) || !SetEndOfFile(sink->file)) {
        _snwprintf(error, HTTP_ERROR_CAPACITY - 1, L"can't write the download: %ls",
                   system_error_text(GetLastError()));
        error[HTTP_ERROR_CAPACITY - 1] = 0;
        return ARCHIVE_NOT_TRANSFERRED;
    }
    BCryptDestroyHash(sha->hash);
    sha->hash = nullptr;
    if (BCryptCreateHash(sha->provider, &sha->hash, nullptr, 0, nullptr, 0, 0) != 0)
        return ARCHIVE_NO_SHA256;
    sink->hash = sha->hash;
    sink->received = 0;
    sink->expected = 0;
    return ARCHIVE_TRANSFERRED;
}

ArchiveTransferResult transfer_with(const wchar_t* url, HttpSink* sink, Sha256* sha,
                                    wchar_t* error) {
    bool resuming = false;
    int tries_used = 0;
    for (;;) {
        http_get(url, sink, error);
        switch (next_download_step(sink->end, resuming, tries_used)) {
        case DOWNLOAD_STEP_DONE:
            return ARCHIVE_TRANSFERRED;
        case DOWNLOAD_STEP_FAIL:
            return ARCHIVE_NOT_TRANSFERRED;
        case DOWNLOAD_STEP_START_OVER: {
            provisioning_log(L"Downloading again from the start: %ls", error);
            ArchiveTransferResult result = start_over(sink, sha, error);
            if (result != ARCHIVE_TRANSFERRED) return result;
            break;
        }
        case DOWNLOAD_STEP_RESUME: {
            tries_used++;
            resuming = true;
            uint32_t pause_ms = download_resume_pause_ms(tries_used, archive_resume_first_pause_ms);
            provisioning_log(L"Resuming in %u ms from byte %I64u (try %d of %d): %ls", pause_ms,
                             sink->received, tries_used, DOWNLOAD_RESUME_TRIES, error);
            if (!http_pause(pause_ms, *sink, url, error)) return ARCHIVE_NOT_TRANSFERRED;
            break;
        }
        }
    }
}

} // namespace

ArchiveTransferResult transfer_archive(const wchar_t* url, HANDLE file,
                                       uint8_t digest[ARCHIVE_SHA256_NBYTES], wchar_t* error) {
    error[0] = 0;
    Sha256 sha;
    if (!open_sha256(&sha)) {
        close_sha256(&sha);
        return ARCHIVE_NO_SHA256;
    }
    HttpSink sink;
    sink.file = file;
    sink.hash = sha.hash;
    sink.resume = true;
    ArchiveTransferResult result = transfer_with(url, &sink, &sha, error);
    // A hash that refused a piece fails here.
    if (result == ARCHIVE_TRANSFERRED &&
        BCryptFinishHash(sha.hash, digest, ARCHIVE_SHA256_NBYTES, 0) != 0)
        result = ARCHIVE_NO_SHA256;
    close_sha256(&sha);
    return result;
}
