#include "common/disk_space_need.h"

#include <gtest/gtest.h>

TEST(DiskSpaceNeed, BeforeTheDownloadThreeAndAQuarterTimesTheArchivePlusTheMargin) {
    struct Case {
        const char* size;
        uint64_t need_mb;
    } cases[] = {
        {"50000000", 170}, // 154 + 16
        {"0", 16},         // nothing to speak of still needs the margin
        {"1000", 16},
        {"4194304", 29}, // 13 MB + 16
        {"12ab", 16},    // digits up to the first other character
        {"99999999999999999999999999", UINT64_MAX / 13 * 13 / 4194304 + 16}, // no wrap
    };
    for (const Case& c : cases)
        EXPECT_EQ(download_space_need_mb(c.size), c.need_mb) << c.size;
}

TEST(DiskSpaceNeed, BeforeUnpackingTheContentPlusTheMargin) {
    EXPECT_EQ(unpacked_space_need_mb(0), 16u);
    EXPECT_EQ(unpacked_space_need_mb(1048575), 16u);
    EXPECT_EQ(unpacked_space_need_mb(150u * 1048576), 166u);
}
