// SwapState: the one line of the `Java.swap` file, "<replaced> <installed>
// <count>\n". Each release is a run of non-blank bytes (Adoptium's release
// names hold no space); the count is the number of starts made on the new Java.
#pragma once
#include <stddef.h>

#include <string>
#include <string_view>

#include "common/bounded_text.h"

constexpr size_t SWAP_RELEASE_CAPACITY = 128; // 127 bytes and the terminator
constexpr size_t SWAP_LINE_CAPACITY = 300;    // two releases, a count, blanks, LF

// How each launcher reads the line back; both write it the same way.
enum class SwapLineForm {
    // Windows, as "%127s %127s %d" reads it: fields end at ASCII white space,
    // a release takes at most 127 bytes (the rest of a longer one is the next
    // field), the count is read as %d reads it (a sign, then digits up to the
    // first other byte). The text ends at its first NUL.
    scan,
    // macOS: fields end at any Unicode white space, a release has no length
    // limit, and the count is the whole third word as an unsigned 32-bit
    // decimal with an optional '+', or nothing.
    words,
};

// Where a line's fields lie in it, and the count it names.
struct SwapFields {
    std::string_view replaced_release; // empty when missing
    std::string_view new_release;      // empty when missing
    // 0 when missing or not a number. A count below 0 counts as 0: it must
    // never buy a new Java more starts than the trial gives.
    int start_count;
};

SwapFields read_swap_fields(std::string_view text, SwapLineForm form);

// The Windows record, with its fixed buffers.
struct SwapState {
    char replaced_release[SWAP_RELEASE_CAPACITY];
    char new_release[SWAP_RELEASE_CAPACITY];
    int start_count;
};

// read_swap_fields in the scan form, copied into `state`: fields that cannot
// be read stay empty. Never fails.
void parse_swap_state(const char* text, SwapState* state);

// "%s %s %d\n": the line both launchers write.
void put_swap_state_line(BoundedText* out, std::string_view replaced_release,
                         std::string_view new_release, int start_count);
// The same as std::string (swap_state_string.cpp).
std::string swap_state_line(std::string_view replaced_release, std::string_view new_release,
                            int start_count);

// The line into `line` (SWAP_LINE_CAPACITY bytes, cut to fit);
// returns the byte count written, without the terminator.
size_t format_swap_state(const SwapState* state, char* line);

// Starts a new Java gets for the server to come up on it; the application
// removes `Java.swap` once it has.
constexpr int SWAP_TRIAL_STARTS = 2;

// Counts one more start into `start_count`. True when that start is one too
// many and the new Java is to be taken back out instead (the count is then
// stale).
bool count_trial_start(int* start_count);
