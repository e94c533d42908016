// One synchronous GET on WinHTTP for the Adoptium answers, the archive and its
// signature: HTTPS only (plain HTTP to the loopback host alone), the system's
// proxy settings, the answer streamed into a file or collected in memory.
#pragma once
#include <windows.h>
#include <bcrypt.h>
#include <stdint.h>

#include "common/download_resume.h"
#include "common/product_version.h"

constexpr wchar_t HTTP_USER_AGENT[] = L"MavroFTP launcher/" LAUNCHER_VERSION_TEXT;

constexpr DWORD HTTP_READ_PIECE_NBYTES = 65536;
// A memory answer's buffer never grows beyond this; it bounds what a
// misbehaving server can make the launcher allocate.
constexpr uint32_t HTTP_MEMORY_CAP_NBYTES = 4194304;
constexpr int HTTP_HOST_CAPACITY = 256;  // 255 units and the terminator
constexpr int HTTP_PATH_CAPACITY = 4096; // path and query, 4095 units and the terminator
constexpr int HTTP_ERROR_CAPACITY = 1024;
constexpr ULONGLONG HTTP_KEEP_ALIVE_MS = 5000;

struct HttpTimeouts {
    int resolve_ms;
    int connect_ms;
    int send_ms;
    int receive_ms;
};

// What WinHttpSetTimeouts gets for every GET: a stalled download ends after
// two minutes without a byte.
constexpr HttpTimeouts HTTP_TIMEOUTS = {30000, 30000, 60000, 120000};

// Used by every GET, HTTP_TIMEOUTS at the start. Tests shorten the receive
// timeout to show a stall without waiting two minutes; the launcher never
// changes them.
extern HttpTimeouts http_timeouts;

struct HttpSink {
    HANDLE file = nullptr;             // file mode when set; the caller owns it
    char* buffer = nullptr;            // memory mode: the answer so far, NUL-terminated (malloc)
    uint32_t length = 0;               // memory mode: bytes in buffer, terminator not counted
    uint32_t capacity = 0;             // memory mode: allocated bytes
    BCRYPT_HASH_HANDLE hash = nullptr; // fed every piece when set; the caller owns it
    uint64_t expected = 0;             // Content-Length, 0 when the server sent none
    uint64_t received = 0;             // bytes received so far
    // File mode, for a caller that resumes: with `received` not 0 the GET
    // asks for the rest from there (Range) and appends it to the file;
    // `expected` is then the whole length named before, 0 when none was.
    bool resume = false;
    DownloadEnd end = DOWNLOAD_END_FINAL; // how the last GET ended
};

// GETs `url` into `sink`. On failure `error` (HTTP_ERROR_CAPACITY units) holds
// the reason; it stays empty only when memory could not be allocated. A failed
// GET in file mode leaves a partial file for the caller to delete or resume;
// `sink->end` tells whether another try can help. Every pass
// of the transfer loop calls the host's transfer step, and a transfer that
// takes longer than HTTP_KEEP_ALIVE_MS calls its heartbeat (provisioning/host.h).
bool http_get(const wchar_t* url, HttpSink* sink, wchar_t* error);

// Waits `pause_ms` before another GET of `url` into `sink`, keeping a
// starting service alive and the progress display answering. False, with
// "the download of <url> was stopped" in `error`, when a stop request or
// http_cancel_transfers ends the wait.
bool http_pause(uint32_t pause_ms, const HttpSink& sink, const wchar_t* url, wchar_t* error);

// GETs `url` into memory. On success `*answer` is the NUL-terminated answer,
// which the caller releases with free(), and `*answer_nbytes` (when not null)
// its length. An empty answer is a failure. On failure nothing is kept.
bool http_get_to_memory(const wchar_t* url, char** answer, uint32_t* answer_nbytes, wchar_t* error);

// Ends the GET in progress and refuses every later one: for a stop request,
// from any thread. A blocked read ends at once instead of at the receive
// timeout; the GET then fails with "the download of <url> was stopped".
void http_cancel_transfers();

// The growth rule of a memory answer: the capacity a buffer of `capacity`
// bytes holding `length` needs to take `piece_nbytes` more and the terminator.
// That is `capacity` when they fit, else twice the need; 0 when twice the need
// is over HTTP_MEMORY_CAP_NBYTES (the answer is too large).
uint32_t http_memory_capacity_for(uint32_t length, uint32_t capacity, uint32_t piece_nbytes);
