// When a download that broke off is taken up again, and from where: the
// tries and their pauses, the Content-Range of a partial answer, and what the
// next GET asks for. Pure decisions; the HTTP client and the clock are the
// caller's.
#pragma once
#include <stddef.h>
#include <stdint.h>

// Tries after the first GET of a download has broken off. Each waits longer
// than the one before, as curl's --retry does: 1 s, 2 s, 4 s.
constexpr int DOWNLOAD_RESUME_TRIES = 3;
constexpr uint32_t DOWNLOAD_RESUME_FIRST_PAUSE_MS = 1000;

// The pause before resume try `try_number` (1 to DOWNLOAD_RESUME_TRIES):
// `first_pause_ms` (DOWNLOAD_RESUME_FIRST_PAUSE_MS but in tests), doubled for
// each try before it.
uint32_t download_resume_pause_ms(int try_number, uint32_t first_pause_ms);

// A Content-Range value as RFC 9110 gives it: "bytes first-last/complete",
// where complete may be "*" (not known), or "bytes */complete" for a range
// the server cannot satisfy.
struct ContentRange {
    bool satisfied;    // false: the unsatisfied form, only `complete` is set
    uint64_t first;    // first byte of the body
    uint64_t last;     // last byte of the body, included
    uint64_t complete; // length of the whole; 0 when the server gave "*"
};

// Longest value read: "bytes " and three numbers of at most 18 digits.
constexpr size_t CONTENT_RANGE_MAX_NBYTES = 64;

// Reads `text` (NUL-terminated, blanks around it already dropped). False for
// anything else, for a last byte before the first or at or past the
// complete length, and for numbers over 18 digits.
bool parse_content_range(const char* text, ContentRange* out);

// How one GET of a download ended.
enum DownloadEnd {
    DOWNLOAD_END_COMPLETE,   // every byte up to the known end arrived
    DOWNLOAD_END_BROKE,      // the body broke off or stalled; the bytes so far are good
    DOWNLOAD_END_UNANSWERED, // no body came: no connection, no answer, or a status other than 200
    DOWNLOAD_END_START_OVER, // asked for the rest, the server sent the whole or another part
    DOWNLOAD_END_FINAL,      // no try can help: a stop, the disk, an address refused
};

// What the answer to a GET for the rest from `offset` means.
enum RangedAnswer {
    RANGED_ANSWER_CONTINUES,  // a part that starts at `offset`: append its body
    RANGED_ANSWER_START_OVER, // the whole (200), another part, or not satisfiable (416)
    RANGED_ANSWER_REFUSED,    // any other status
};

// Judges a ranged GET's answer by its status and Content-Range (null when it
// sent none). `known_complete` is the whole length named before, 0 when none
// was; a part of a whole of another length starts over. `*complete` becomes
// the whole length to expect (0 when still not known).
RangedAnswer ranged_answer(uint32_t status, const char* content_range, uint64_t offset,
                           uint64_t known_complete, uint64_t* complete);

// What follows a GET that ended with `end`.
enum DownloadStep {
    DOWNLOAD_STEP_DONE,      // the download is whole
    DOWNLOAD_STEP_FAIL,      // give up with the GET's error
    DOWNLOAD_STEP_RESUME,    // pause, then ask for the rest from the bytes kept
    DOWNLOAD_STEP_START_OVER // drop the bytes kept and GET the whole at once
};

// `tries_used`: resume tries made so far (pauses taken). A GET that ends
// without a body before any break ends the download, as a first GET always
// did; once a transfer has broken off (`resuming`), any try but a final one
// is followed by another until DOWNLOAD_RESUME_TRIES are used.
DownloadStep next_download_step(DownloadEnd end, bool resuming, int tries_used);
