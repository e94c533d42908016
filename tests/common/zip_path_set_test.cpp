// The set of unpacked paths, on two slots. Each pair below starts at the same
// slot (FNV-1a's low bit is the parity of the bytes' low bits), so the second
// add always meets the first and the comparison alone decides.
#include "common/zip_path_set.h"

#include <gtest/gtest.h>

namespace {

struct PairCase {
    const char* first;
    const char* second;
    ZipPathAdd second_added; // what adding `second` after `first` gives
};

const PairCase kPairs[] = {
    {"lib", "libx", ZipPathAdd::added},
    {"lib", "lib2", ZipPathAdd::added},
    {"lib", "lib.dll", ZipPathAdd::added},
    {"lib", "LIB", ZipPathAdd::seen_before},
    {"lib/Server", "LIB/server", ZipPathAdd::seen_before},
    {"lib", "lib", ZipPathAdd::seen_before},
    // Only ASCII letters fold: é and É are two names here.
    {"lib/\xc3\xa9", "lib/\xc3\x89", ZipPathAdd::added},
};

TEST(ZipPathSet, TellsPathsApartInBothOrders) {
    for (const PairCase& c : kPairs) {
        for (bool swapped : {false, true}) {
            const char* first = swapped ? c.second : c.first;
            const char* second = swapped ? c.first : c.second;
            SCOPED_TRACE(std::string(first) + " then " + second);
            ZipPathSet set;
            ASSERT_TRUE(zip_path_set_init(&set, 1));
            ASSERT_EQ(set.slot_count, 2u);
            EXPECT_EQ(zip_path_set_add(&set, first), ZipPathAdd::added);
            EXPECT_EQ(zip_path_set_add(&set, second), c.second_added);
            zip_path_set_free(&set);
        }
    }
}

} // namespace
