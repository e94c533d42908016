// The checked open of the files the elevated program writes and deletes: the
// path comparison, the refusals that can be made from the Windows side, and
// that nothing is changed before the check.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "temp_folder.h"
#include "win/checked_file.h"

TEST(CheckedFile, SamePathWhateverThePrefixAndCase) {
    struct Case {
        const wchar_t* full;
        const wchar_t* final;
        bool same;
    } cases[] = {
        {L"C:\\Users\\a\\out.txt", L"\\\\?\\C:\\Users\\a\\out.txt", true},
        {L"C:\\Users\\a\\out.txt", L"C:\\Users\\a\\out.txt", true},
        {L"c:\\users\\A\\OUT.TXT", L"\\\\?\\C:\\Users\\a\\out.txt", true},
        {L"\\\\?\\C:\\Users\\a\\out.txt", L"\\\\?\\C:\\Users\\a\\out.txt", true},
        {L"\\\\server\\share\\out.txt", L"\\\\?\\UNC\\server\\share\\out.txt", true},
        {L"\\\\?\\UNC\\server\\share\\out.txt", L"\\\\?\\UNC\\Server\\share\\out.txt", true},
        {L"C:\\Users\\a\\out.txt", L"\\\\?\\C:\\Users\\b\\out.txt", false},
        {L"C:\\Users\\a\\out.txt", L"\\\\?\\C:\\Users\\a\\out.txt2", false},
        {L"C:\\Users\\a\\out.txt", L"\\\\?\\D:\\Users\\a\\out.txt", false},
        // A drive path is never the same as a share whose name looks like it.
        {L"C:\\share\\out.txt", L"\\\\?\\UNC\\C:\\share\\out.txt", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.same, is_same_path(c.full, c.final))
            << to_utf8(c.full) << " " << to_utf8(c.final);
}

TEST(CheckedFile, OpensWithoutTruncatingAndMakesMissingFiles) {
    TempFolder folder;
    folder.write(L"old.txt", "old content");
    CheckedFile file =
        open_checked_file(folder.file(L"old.txt").c_str(), GENERIC_WRITE, FILE_SHARE_READ, true);
    ASSERT_EQ(FileCheck::usable, file.check);
    CloseHandle(file.handle);
    EXPECT_EQ("old content", read_bytes(folder.file(L"old.txt")));

    file = open_checked_file(folder.file(L"new.txt").c_str(), GENERIC_WRITE, FILE_SHARE_READ, true);
    ASSERT_EQ(FileCheck::usable, file.check);
    CloseHandle(file.handle);
    EXPECT_TRUE(file_exists(folder.file(L"new.txt")));

    // A relative path names the same file as the full one.
    wchar_t saved[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, saved);
    SetCurrentDirectoryW(folder.path().c_str());
    file = open_checked_file(L"old.txt", GENERIC_READ, FILE_SHARE_READ, false);
    SetCurrentDirectoryW(saved);
    EXPECT_EQ(FileCheck::usable, file.check);
    if (file.check == FileCheck::usable) CloseHandle(file.handle);

    file = open_checked_file(folder.file(L"missing.txt").c_str(), GENERIC_READ, FILE_SHARE_READ,
                             false);
    EXPECT_EQ(FileCheck::unopened, file.check);
    EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_NOT_FOUND), file.error);
    EXPECT_EQ(INVALID_HANDLE_VALUE, file.handle);
}

TEST(CheckedFile, SecondNameIsRefusedAndKept) {
    TempFolder folder;
    folder.write(L"target.txt", "someone else's");
    ASSERT_TRUE(CreateHardLinkW(folder.file(L"link.txt").c_str(),
                                folder.file(L"target.txt").c_str(), nullptr));
    CheckedFile file = open_checked_file(folder.file(L"link.txt").c_str(), GENERIC_WRITE | DELETE,
                                         FILE_SHARE_READ, true);
    EXPECT_EQ(FileCheck::several_names, file.check);
    EXPECT_EQ(INVALID_HANDLE_VALUE, file.handle);
    EXPECT_STREQ(L"it has more than one name (a hard link)", file_check_reason(file));
    EXPECT_EQ("someone else's", read_bytes(folder.file(L"target.txt")));
    EXPECT_EQ("someone else's", read_bytes(folder.file(L"link.txt")));
}

TEST(CheckedFile, DeletedThroughItsHandle) {
    TempFolder folder;
    folder.write(L"gone.txt", "x");
    CheckedFile file = open_checked_file(folder.file(L"gone.txt").c_str(), GENERIC_READ | DELETE,
                                         FILE_SHARE_READ, false);
    ASSERT_EQ(FileCheck::usable, file.check);
    EXPECT_TRUE(delete_through_handle(file.handle));
    CloseHandle(file.handle);
    EXPECT_FALSE(file_exists(folder.file(L"gone.txt")));
}
