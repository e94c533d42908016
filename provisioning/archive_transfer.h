// The JRE archive's transfer into the download file with its SHA-256 taken
// on the way. A transfer that breaks off or stalls is taken up again with a
// Range request where its bytes end; a server that sends the whole instead,
// or another part, has the file and the hash begun anew.
#pragma once
#include <windows.h>
#include <stdint.h>

constexpr size_t ARCHIVE_SHA256_NBYTES = 32;

// The first pause before a resume try, DOWNLOAD_RESUME_FIRST_PAUSE_MS at the
// start. Tests shorten it; the launcher never changes it.
extern uint32_t archive_resume_first_pause_ms;

enum ArchiveTransferResult {
    ARCHIVE_TRANSFERRED,     // `digest` is the SHA-256 of the whole file
    ARCHIVE_NOT_TRANSFERRED, // `error` (HTTP_ERROR_CAPACITY units) says why
    ARCHIVE_NO_SHA256,       // Windows gave no SHA-256
};

// GETs `url` into `file`, which is empty and open for writing at its start.
// Every resume try is logged with its cause.
ArchiveTransferResult transfer_archive(const wchar_t* url, HANDLE file,
                                       uint8_t digest[ARCHIVE_SHA256_NBYTES], wchar_t* error);
