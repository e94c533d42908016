// SwapState: the one line of the `Java.swap` file, "<replaced> <installed>
// <count>\n". Each release is a run of non-blank bytes (Adoptium's release
// names hold no space); the count is the number of starts made on the new Java.
#pragma once
#include <stddef.h>

constexpr size_t SWAP_RELEASE_CAPACITY = 128; // 127 bytes and the terminator
constexpr size_t SWAP_LINE_CAPACITY = 300;    // two releases, a count, blanks, LF

struct SwapState {
    char replaced_release[SWAP_RELEASE_CAPACITY];
    char new_release[SWAP_RELEASE_CAPACITY];
    int start_count;
};

// Reads a state line as "%127s %127s %d" does: fields that cannot be read stay
// empty, a missing count is 0. Never fails.
void parse_swap_state(const char* text, SwapState* state);

// Writes "%s %s %d\n" into `line` (SWAP_LINE_CAPACITY bytes, cut to fit);
// returns the byte count written, without the terminator.
size_t format_swap_state(const SwapState* state, char* line);

// Starts a new Java gets for the server to come up on it; the application
// removes `Java.swap` once it has.
constexpr int SWAP_TRIAL_STARTS = 2;

// Counts one more start into `state`. True when that start is one too many and
// the new Java is to be taken back out instead (the state is then stale).
bool count_trial_start(SwapState* state);
