// The swap line as std::string, apart from the writer so that a program that
// writes into its own buffer links no std::string code.
#include "common/swap_state.h"

#include "common/bounded_text_string.h"

std::string swap_state_line(std::string_view replaced_release, std::string_view new_release,
                            int start_count) {
    return bounded_text_string([&](BoundedText* out) {
        put_swap_state_line(out, replaced_release, new_release, start_count);
    });
}
