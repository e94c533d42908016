#include "provisioning/https_client.h"

#include <gtest/gtest.h>

namespace {

struct GrowthCase {
    const char* label;
    uint32_t length;
    uint32_t capacity;
    uint32_t piece_nbytes;
    uint32_t expected; // 0: the answer is too large
};

TEST(HttpMemoryGrowth, TwiceTheNeedUpToTheCap) {
    const GrowthCase cases[] = {
        {"first piece", 0, 0, 10, 22},
        {"fits with its terminator", 10, 22, 11, 22},
        {"one byte more grows", 10, 22, 12, 46},
        {"a full read piece", 0, 0, 65536, 131074},
        {"2097151 bytes in one piece fit", 0, 0, 2097151, 4194304},
        {"2097151 bytes after others fit", 2097150, 2097152, 1, 2097152},
        {"2097152 bytes in one piece do not", 0, 0, 2097152, 0},
        {"the same bytes fit in a buffer grown before", 1500000, 3000002, 597152, 3000002},
        {"4194303 bytes fit in a full buffer", 4194000, 4194304, 303, 4194304},
        {"4194304 bytes never fit", 4194303, 4194304, 1, 0},
        {"no wrap-around near the 32-bit limit", 0xFFFFFFF0u, 0xFFFFFFF0u, 65536, 0},
    };
    for (const GrowthCase& c : cases)
        EXPECT_EQ(http_memory_capacity_for(c.length, c.capacity, c.piece_nbytes), c.expected)
            << c.label;
}

} // namespace
