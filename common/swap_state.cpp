#include "common/swap_state.h"

#include <stdio.h>
#include <string.h>

void parse_swap_state(const char* text, SwapState* state) {
    memset(state, 0, sizeof *state);
    // The widths keep each field inside its 128-byte buffer.
    static_assert(SWAP_RELEASE_CAPACITY == 128, "the scan widths below are 127");
    sscanf(text, "%127s %127s %d", state->replaced_release, state->new_release,
           &state->start_count);
}

size_t format_swap_state(const SwapState* state, char* line) {
    int n = snprintf(line, SWAP_LINE_CAPACITY, "%s %s %d\n", state->replaced_release,
                     state->new_release, state->start_count);
    if (n < 0) {
        line[0] = '\0';
        return 0;
    }
    return static_cast<size_t>(n) < SWAP_LINE_CAPACITY ? static_cast<size_t>(n)
                                                       : SWAP_LINE_CAPACITY - 1;
}

bool count_trial_start(SwapState* state) {
    state->start_count += 1;
    return state->start_count > SWAP_TRIAL_STARTS;
}
