// Files written and removed by a fresh file renamed onto their name.
#include <windows.h>
#include <gtest/gtest.h>

#include "provisioning/replace_name.h"
#include "temp_folder.h"

namespace {

// A start killed between making its fresh file and renaming it leaves that
// file behind; neither a later write nor a removal may be stopped by it, nor
// leave a fresh file of its own.
TEST(ReplaceName, AFreshFileLeftByAKilledStartBlocksNothing) {
    TempFolder folder;
    folder.write(L"Java.swap.tmp", "left");
    wchar_t leftover[64];
    swprintf(leftover, 64, L"Java.swap.%lu-1.tmp", GetCurrentProcessId());
    folder.write(leftover, "left");
    std::wstring swap = folder.file(L"Java.swap");
    ASSERT_EQ(replace_small_file(swap.c_str(), "A B 0\n", 6), 0u);
    EXPECT_EQ(read_bytes(swap), "A B 0\n");
    ASSERT_EQ(remove_name(swap.c_str()), 0u);
    EXPECT_EQ(folder.names(), (std::vector<std::wstring>{leftover, L"Java.swap.tmp"}));
}

} // namespace
