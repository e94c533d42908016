#include "common/download_resume.h"

namespace {

constexpr int NUMBER_MAX_DIGITS = 18; // below 2^63, so no sum or +1 wraps

// Reads the digits at `*text`; false when there are none or too many.
bool read_number(const char** text, uint64_t* out) {
    const char* digit = *text;
    uint64_t value = 0;
    int ndigits = 0;
    for (; *digit >= '0' && *digit <= '9'; digit++, ndigits++) {
        if (ndigits == NUMBER_MAX_DIGITS) return false;
        value = value * 10 + (uint64_t)(*digit - '0');
    }
    if (ndigits == 0) return false;
    *text = digit;
    *out = value;
    return true;
}

bool is_bytes_unit(const char* text) {
    const char unit[] = "bytes ";
    for (int i = 0; unit[i]; i++) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = (char)(c - 'A' + 'a'); // the unit ignores case
        if (c != unit[i]) return false;
    }
    return true;
}

} // namespace

uint32_t download_resume_pause_ms(int try_number, uint32_t first_pause_ms) {
    if (try_number < 1) try_number = 1;
    if (try_number > DOWNLOAD_RESUME_TRIES) try_number = DOWNLOAD_RESUME_TRIES;
    return first_pause_ms << (try_number - 1);
}

bool parse_content_range(const char* text, ContentRange* out) {
    if (!is_bytes_unit(text)) return false;
    const char* at = text + 6;
    ContentRange range = {};
    if (*at == '*') {
        at++;
        if (*at++ != '/' || !read_number(&at, &range.complete) || *at != 0) return false;
        *out = range;
        return true;
    }
    if (!read_number(&at, &range.first) || *at++ != '-' || !read_number(&at, &range.last) ||
        *at++ != '/')
        return false;
    if (*at == '*') {
        at++;
    } else if (!read_number(&at, &range.complete) || range.last >= range.complete) {
        return false;
    }
    if (*at != 0 || range.last < range.first) return false;
    range.satisfied = true;
    *out = range;
    return true;
}

RangedAnswer ranged_answer(uint32_t status, const char* content_range, uint64_t offset,
                           uint64_t known_complete, uint64_t* complete) {
    *complete = known_complete;
    // A server that ignores Range sends the whole; 416 says the whole is no
    // longer what the bytes kept belong to.
    if (status == 200 || status == 416) return RANGED_ANSWER_START_OVER;
    if (status != 206) return RANGED_ANSWER_REFUSED;
    // A part that does not continue the bytes kept, or that belongs to a
    // whole of another length, cannot be appended to them.
    ContentRange range;
    if (!content_range || !parse_content_range(content_range, &range) || !range.satisfied ||
        range.first != offset)
        return RANGED_ANSWER_START_OVER;
    if (range.complete != 0 && known_complete != 0 && range.complete != known_complete)
        return RANGED_ANSWER_START_OVER;
    if (range.complete != 0) *complete = range.complete;
    return RANGED_ANSWER_CONTINUES;
}

DownloadStep next_download_step(DownloadEnd end, bool resuming, int tries_used) {
    switch (end) {
    case DOWNLOAD_END_COMPLETE:
        return DOWNLOAD_STEP_DONE;
    case DOWNLOAD_END_FINAL:
        return DOWNLOAD_STEP_FAIL;
    case DOWNLOAD_END_START_OVER:
        return DOWNLOAD_STEP_START_OVER;
    case DOWNLOAD_END_UNANSWERED:
        if (!resuming) return DOWNLOAD_STEP_FAIL;
        break;
    case DOWNLOAD_END_BROKE:
        break;
    }
    return tries_used < DOWNLOAD_RESUME_TRIES ? DOWNLOAD_STEP_RESUME : DOWNLOAD_STEP_FAIL;
}
