#include "common/swap_state.h"

#include "common/utf8_scan.h"

#include <limits.h>
#include <stdint.h>
#include <string.h>

// Fields are cut with the string_view constructor, not substr: the positions
// are always inside the text, and substr's range check would link the
// runtime's exception code into the Windows programs.

namespace {

constexpr size_t kScanReleaseBytes = SWAP_RELEASE_CAPACITY - 1;

// What %s and %d skip.
bool is_scan_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Length of the white space at pos (0 for none).
size_t space_at(std::string_view text, size_t pos, SwapLineForm form) {
    if (form == SwapLineForm::scan) return is_scan_space(text[pos]) ? 1 : 0;
    return utf8_space_length(reinterpret_cast<const uint8_t*>(text.data()) + pos,
                             text.size() - pos);
}

void skip_space(std::string_view text, size_t* pos, SwapLineForm form) {
    while (*pos < text.size()) {
        size_t length = space_at(text, *pos, form);
        if (length == 0) break;
        *pos += length;
    }
}

// The next field: a run of bytes up to white space, of at most `limit` bytes.
std::string_view next_field(std::string_view text, size_t* pos, SwapLineForm form, size_t limit) {
    skip_space(text, pos, form);
    size_t begin = *pos;
    while (*pos < text.size() && *pos - begin < limit && space_at(text, *pos, form) == 0)
        ++*pos;
    return std::string_view(text.data() + begin, *pos - begin);
}

// Digits as %d reads them: blanks, a sign, the digits up to the first other
// byte. A count beyond an int is as many starts as an int holds.
int scan_count(std::string_view text, size_t pos) {
    skip_space(text, &pos, SwapLineForm::scan);
    bool negative = pos < text.size() && text[pos] == '-';
    if (pos < text.size() && (text[pos] == '-' || text[pos] == '+')) ++pos;
    long long value = 0;
    for (; pos < text.size() && text[pos] >= '0' && text[pos] <= '9'; ++pos)
        if (value <= INT_MAX) value = value * 10 + (text[pos] - '0');
    if (negative) return 0;
    return value > INT_MAX ? INT_MAX : static_cast<int>(value);
}

// The whole word as an unsigned 32-bit decimal, an optional '+' first; 0
// when it is none.
int word_count(std::string_view word) {
    size_t i = !word.empty() && word[0] == '+' ? 1 : 0;
    if (i == word.size()) return 0;
    uint64_t value = 0;
    for (; i < word.size(); ++i) {
        if (word[i] < '0' || word[i] > '9') return 0;
        value = value * 10 + static_cast<unsigned>(word[i] - '0');
        if (value > 0xFFFFFFFFu) return 0;
    }
    return value > INT_MAX ? INT_MAX : static_cast<int>(value);
}

void copy_field(std::string_view field, char* out) {
    memcpy(out, field.data(), field.size());
    out[field.size()] = '\0';
}

} // namespace

SwapFields read_swap_fields(std::string_view text, SwapLineForm form) {
    SwapFields fields = {};
    size_t limit = text.size();
    if (form == SwapLineForm::scan) {
        const void* nul = memchr(text.data(), '\0', text.size());
        if (nul)
            text = std::string_view(
                text.data(), static_cast<size_t>(static_cast<const char*>(nul) - text.data()));
        limit = kScanReleaseBytes;
    }
    size_t pos = 0;
    fields.replaced_release = next_field(text, &pos, form, limit);
    fields.new_release = next_field(text, &pos, form, limit);
    // sscanf gives up at the first field it cannot read.
    if (fields.new_release.empty()) return fields;
    fields.start_count = form == SwapLineForm::scan
                             ? scan_count(text, pos)
                             : word_count(next_field(text, &pos, form, text.size()));
    return fields;
}

void parse_swap_state(const char* text, SwapState* state) {
    SwapFields fields = read_swap_fields(std::string_view(text, strlen(text)), SwapLineForm::scan);
    static_assert(kScanReleaseBytes < sizeof state->replaced_release, "a field and its NUL fit");
    copy_field(fields.replaced_release, state->replaced_release);
    copy_field(fields.new_release, state->new_release);
    state->start_count = fields.start_count;
}

void put_swap_state_line(BoundedText* out, std::string_view replaced_release,
                         std::string_view new_release, int start_count) {
    text_put(out, replaced_release);
    text_put(out, " ");
    text_put(out, new_release);
    text_put(out, " ");
    text_put_int(out, start_count);
    text_put(out, "\n");
}

size_t format_swap_state(const SwapState* state, char* line) {
    BoundedText text = bounded_text(line, SWAP_LINE_CAPACITY);
    put_swap_state_line(&text, state->replaced_release, state->new_release, state->start_count);
    return text_held(text);
}

bool count_trial_start(int* start_count) {
    if (*start_count >= SWAP_TRIAL_STARTS) return true;
    *start_count += 1;
    return false;
}
