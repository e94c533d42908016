#include <windows.h>
#include <gtest/gtest.h>
#include <wchar.h>

#include "provisioning/delete_tree.h"
#include "provisioning/failure_report.h"
#include "provisioning_fixture.h"

namespace {

::testing::Environment* const log_environment =
    ::testing::AddGlobalTestEnvironment(new fixture::LogEnvironment);

using fixture::exists;
using fixture::write_bytes;

TEST(FailureReport, LastOfTwoFailuresStaysAndBothAreLogged) {
    size_t before = fixture::log_size();
    clear_provisioning_failure();
    EXPECT_STREQ(last_provisioning_failure(), L"");
    report_provisioning_failure(L"first %ls %d", L"failure", 1);
    report_provisioning_failure(L"second %ls %lu", L"failure", 2ul);
    EXPECT_STREQ(last_provisioning_failure(), L"second failure 2");
    std::string log = fixture::log_since(before);
    EXPECT_NE(log.find("[launcher] first failure 1\r\n"), std::string::npos) << log;
    EXPECT_NE(log.find("[launcher] second failure 2\r\n"), std::string::npos) << log;
    clear_provisioning_failure();
    EXPECT_STREQ(last_provisioning_failure(), L"");
}

TEST(FailureReport, OverlongTextIsCutButLoggedWhole) {
    size_t before = fixture::log_size();
    std::wstring long_text(3000, L'x');
    report_provisioning_failure(L"%ls!", long_text.c_str());
    EXPECT_EQ(wcslen(last_provisioning_failure()), static_cast<size_t>(FAILURE_TEXT_CAPACITY - 1));
    std::string log = fixture::log_since(before);
    EXPECT_NE(log.find(std::string(3000, 'x') + "!\r\n"), std::string::npos);
}

class DeleteTreeTest : public fixture::ScratchTest {};

TEST_F(DeleteTreeTest, RemovesNestedFoldersAndReadOnlyFiles) {
    std::wstring tree = at(L"Java.old");
    write_bytes(tree + L"\\bin\\java.exe", "x");
    write_bytes(tree + L"\\lib\\deep\\er\\file.txt", "y");
    write_bytes(tree + L"\\readonly.txt", "z");
    SetFileAttributesW((tree + L"\\readonly.txt").c_str(), FILE_ATTRIBUTE_READONLY);
    SetFileAttributesW((tree + L"\\lib\\deep").c_str(), FILE_ATTRIBUTE_READONLY);
    EXPECT_TRUE(delete_tree(tree.c_str()));
    EXPECT_FALSE(exists(tree));
}

TEST_F(DeleteTreeTest, NeverFollowsAFolderLink) {
    std::wstring target = at(L"outside");
    write_bytes(target + L"\\precious.txt", "keep me");
    std::wstring tree = at(L"Java.bad");
    write_bytes(tree + L"\\a.txt", "a");
    fixture::make_folder_link(target, tree + L"\\link");
    DWORD attributes = GetFileAttributesW((tree + L"\\link").c_str());
    ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES) << "the link was not made";
    ASSERT_TRUE(attributes & FILE_ATTRIBUTE_REPARSE_POINT);

    delete_tree(tree.c_str());
    // Windows removes the link and the folder; Wine cannot remove the link
    // itself. Either way the target and its content survive.
    EXPECT_FALSE(exists(tree + L"\\a.txt"));
    EXPECT_EQ(fixture::read_bytes(target + L"\\precious.txt"), "keep me");
}

// The folder to remove is itself a folder link: only the link may go.
// Windows removes it; Wine cannot (error 145), and then says so in the log.
// (Wine shows a link to a file as the file itself, so that case cannot be
// made here.)
TEST_F(DeleteTreeTest, ARootThatIsALinkIsNeverFollowed) {
    std::wstring target = at(L"outside");
    write_bytes(target + L"\\precious.txt", "keep me");
    write_bytes(target + L"\\sub\\deeper.txt", "and me");
    std::wstring link = at(L"Java.bad");
    fixture::make_folder_link(target, link);
    ASSERT_TRUE(GetFileAttributesW(link.c_str()) & FILE_ATTRIBUTE_REPARSE_POINT);
    size_t before = fixture::log_size();
    bool removed = delete_tree(link.c_str());
    EXPECT_EQ(fixture::read_bytes(target + L"\\precious.txt"), "keep me");
    EXPECT_EQ(fixture::read_bytes(target + L"\\sub\\deeper.txt"), "and me");
    EXPECT_EQ(removed, !exists(link));
    if (!removed) {
        EXPECT_NE(fixture::log_since(before).find(
                      fixture::narrow(link) + " is a link and could not be removed as a link ("),
                  std::string::npos)
            << fixture::log_since(before);
    }
}

TEST_F(DeleteTreeTest, AFileHeldOpenKeepsTheFolderAndEverythingElseGoes) {
    std::wstring tree = at(L"Java.old");
    write_bytes(tree + L"\\bin\\java.exe", "x");
    write_bytes(tree + L"\\bin\\other.dll", "x");
    write_bytes(tree + L"\\lib\\modules", "x");
    HANDLE held = CreateFileW((tree + L"\\bin\\java.exe").c_str(), GENERIC_READ, FILE_SHARE_READ,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(delete_tree(tree.c_str()));
    EXPECT_TRUE(exists(tree + L"\\bin\\java.exe"));
    EXPECT_FALSE(exists(tree + L"\\bin\\other.dll"));
    EXPECT_FALSE(exists(tree + L"\\lib"));
    CloseHandle(held);
    EXPECT_TRUE(delete_tree(tree.c_str()));
    EXPECT_FALSE(exists(tree));
}

TEST_F(DeleteTreeTest, MissingFolderIsNotRemoved) {
    EXPECT_FALSE(delete_tree(at(L"absent").c_str()));
}

} // namespace
