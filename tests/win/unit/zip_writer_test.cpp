#include <windows.h>
#include <gtest/gtest.h>

#include <string.h>
#include <string>
#include <vector>

#include "provisioning/zip_inflate.h"
#include "provisioning_fixture.h"
#include "tests/common/zip_test_support.h"

namespace {

using fixture::exists;
using fixture::read_bytes;
using fixture::write_bytes;

class ZipWriterTest : public fixture::ScratchTest {
  protected:
    std::wstring target;

    void SetUp() override {
        fixture::ScratchTest::SetUp();
        target = at(L"Java");
        fixture::make_folders(target);
    }

    UnzipOutcome unzip(const HandZip& zip) {
        std::vector<uint8_t> archive = zip.build();
        UnzipFailure failure;
        int result = unzip_java_archive(archive.data(), archive.size(), target.c_str(), &failure);
        return {result, result ? failure.reason : "", result ? failure.system_error : 0};
    }

    bool is_folder(const std::wstring& path) {
        DWORD attributes = GetFileAttributesW(path.c_str());
        return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
    }
};

TEST_F(ZipWriterTest, EntriesLandBelowTheTargetWithEveryMissingLevel) {
    HandZip zip;
    zip.entries = {
        stored_entry("jdk-25.0.1+8-jre/", ""),
        stored_entry("jdk-25.0.1+8-jre/lib/server/jvm.dll", "jvm"),
        stored_entry("jdk-25.0.1+8-jre/bin/java.exe", "MZ java"),
        stored_entry("jdk-25.0.1+8-jre/conf/security/policy/", ""),
        stored_entry("jdk-25.0.1+8-jre/legal/java.base/empty", ""),
        stored_entry("jdk-25.0.1+8-jre\\lib\\from\\backslashes.txt", "back"),
        stored_entry("jdk-25.0.1+8-jre/lib/f\xc3\xbcr-\xe2\x82\xac.txt", "utf-8 name"),
        stored_entry("jdk-25.0.1+8-jre/./bin/dot.txt", "dot"),
        stored_entry("README-at-the-top.txt", "skipped"),
    };
    UnzipOutcome outcome = unzip(zip);
    ASSERT_EQ(outcome.result, 0) << outcome.reason;
    EXPECT_EQ(read_bytes(target + L"\\lib\\server\\jvm.dll"), "jvm");
    EXPECT_EQ(read_bytes(target + L"\\bin\\java.exe"), "MZ java");
    EXPECT_TRUE(is_folder(target + L"\\conf\\security\\policy"));
    EXPECT_TRUE(exists(target + L"\\legal\\java.base\\empty"));
    EXPECT_FALSE(is_folder(target + L"\\legal\\java.base\\empty"));
    EXPECT_EQ(read_bytes(target + L"\\legal\\java.base\\empty"), "");
    EXPECT_EQ(read_bytes(target + L"\\lib\\from\\backslashes.txt"), "back");
    EXPECT_EQ(read_bytes(target + L"\\lib\\f\u00fcr-\u20ac.txt"), "utf-8 name");
    EXPECT_EQ(read_bytes(target + L"\\bin\\dot.txt"), "dot");
    EXPECT_FALSE(exists(target + L"\\README-at-the-top.txt"));
    EXPECT_FALSE(exists(target + L"\\jdk-25.0.1+8-jre"));
}

// The target is a new folder; a file already there belongs to someone else.
TEST_F(ZipWriterTest, AnUnpackedFileNeverReplacesWhatIsThere) {
    write_bytes(target + L"\\bin\\java.exe", "an older and longer java.exe");
    HandZip zip;
    zip.entries = {stored_entry("top/bin/java.exe", "new")};
    UnzipOutcome outcome = unzip(zip);
    EXPECT_EQ(outcome.result, 1);
    EXPECT_EQ(outcome.reason, "bin/java.exe could not be written");
    EXPECT_EQ(outcome.system_error, uint32_t(ERROR_FILE_EXISTS));
    EXPECT_EQ(read_bytes(target + L"\\bin\\java.exe"), "an older and longer java.exe");
}

// Entries that Windows would write to one file are refused before the second
// is written: the same path in other letters, or a short name of a file that
// an earlier entry made.
TEST_F(ZipWriterTest, ASecondEntryOfOneFileIsRefused) {
    struct Case {
        const char* first;
        const char* second;
        const wchar_t* file;
        const char* reason;
    } const cases[] = {
        {"top/bin/java.exe", "top/BIN/JAVA.EXE", L"bin\\java.exe",
         "a path that an earlier entry has (ignoring case) in the zip: top/BIN/JAVA.EXE"},
        {"top/release", "top/release", L"release",
         "a path that an earlier entry has (ignoring case) in the zip: top/release"},
        {"top/programfile.exe", "top/PROG~5IX.EXE", L"programfile.exe",
         "a short name (~ and a digit) in the zip: top/PROG~5IX.EXE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.second);
        HandZip zip;
        zip.entries = {stored_entry(c.first, "first"), stored_entry(c.second, "second")};
        UnzipOutcome outcome = unzip(zip);
        EXPECT_EQ(outcome.result, 1);
        EXPECT_EQ(outcome.reason, c.reason);
        EXPECT_EQ(read_bytes(target + L"\\" + c.file), "first");
    }
}

// Letters whose case only the file system folds pass the reader; creating
// each file as new still refuses the second.
TEST_F(ZipWriterTest, ASecondEntryInOtherNonAsciiLettersIsRefused) {
    struct Case {
        const char* first;
        const char* second;
        const wchar_t* file;
    } const cases[] = {
        {"top/lib/\xc3\xa9.txt", "top/lib/\xc3\x89.txt", L"lib\\\u00e9.txt"}, // é, É
        {"top/lib/\xce\xb1.txt", "top/lib/\xce\x91.txt", L"lib\\\u03b1.txt"}, // α, Α
        {"top/\xd0\xb4/x.dll", "top/\xd0\x94/x.dll", L"\u0434\\x.dll"},       // д, Д
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.second);
        HandZip zip;
        zip.entries = {stored_entry(c.first, "first"), stored_entry(c.second, "second")};
        UnzipOutcome outcome = unzip(zip);
        EXPECT_EQ(outcome.result, 1);
        EXPECT_EQ(outcome.reason, std::string(c.second + 4) + " could not be written");
        EXPECT_EQ(outcome.system_error, uint32_t(ERROR_FILE_EXISTS));
        EXPECT_EQ(read_bytes(target + L"\\" + c.file), "first");
    }
}

TEST_F(ZipWriterTest, WriteFailuresKeepTheSystemError) {
    struct Case {
        const char* what;
        const char* entry;
        const char* reason;
    } const cases[] = {
        {"a file in the way of a parent folder", "top/lib/x.dll", "lib/x.dll could not be written"},
        {"a file in the way of a folder entry", "top/lib/", "lib could not be made"},
        {"a file held open", "top/bin/java.exe", "bin/java.exe could not be written"},
    };
    write_bytes(target + L"\\lib", "a file, not a folder");
    write_bytes(target + L"\\bin\\java.exe", "in use");
    HANDLE held = CreateFileW((target + L"\\bin\\java.exe").c_str(), GENERIC_READ, 0, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    int round = 0;
    for (const Case& c : cases) {
        // A file of its own per case, since no file is written twice.
        std::string ok = "ok" + std::to_string(++round) + ".txt";
        HandZip zip;
        zip.entries = {stored_entry("top/" + ok, "fine"), stored_entry(c.entry, "data")};
        UnzipOutcome outcome = unzip(zip);
        EXPECT_EQ(outcome.result, 1) << c.what;
        EXPECT_EQ(outcome.reason, c.reason) << c.what;
        EXPECT_NE(outcome.system_error, 0u) << c.what;
        EXPECT_EQ(read_bytes(target + L"\\" + fixture::widen(ok)), "fine")
            << c.what; // written before stays
    }
    CloseHandle(held);
    EXPECT_EQ(read_bytes(target + L"\\bin\\java.exe"), "in use");
}

// The zip reader refuses such names; the writer must still take each path as
// it is, not as Windows' own path rules would read it.
TEST_F(ZipWriterTest, PathsAreTakenAsTheyAreAndMayBeLong) {
    auto write = [&](const char* path, const char* data) {
        UnpackedEntry entry = {path, false, reinterpret_cast<const uint8_t*>(data), strlen(data),
                               1};
        uint32_t system_error = 0;
        return write_unpacked_entry(const_cast<wchar_t*>(target.c_str()), entry, &system_error);
    };
    ASSERT_EQ(write("bin/java.exe", "MZ java"), 0);
    for (const char* twin : {"bin/java.exe.", "bin/java.exe ", "bin/java.exe. . "}) {
        write(twin, "not java");
        EXPECT_EQ(read_bytes(target + L"\\bin\\java.exe"), "MZ java") << twin;
    }
    write("lib/NUL", "device");
    EXPECT_EQ(read_bytes(L"\\\\?\\" + target + L"\\lib\\NUL"), "device");

    // Far beyond MAX_PATH, in folders that do not exist yet.
    std::string deep;
    for (int i = 0; i < 6; i++)
        deep += std::string(100, char('a' + i)) + "/";
    deep += "release";
    ASSERT_EQ(write(deep.c_str(), "deep"), 0);
    std::wstring wide = L"\\\\?\\" + target + L"\\" + fixture::widen(deep);
    for (wchar_t& c : wide)
        if (c == L'/') c = L'\\';
    EXPECT_EQ(read_bytes(wide), "deep");
}

TEST_F(ZipWriterTest, CreateFolderLevels) {
    std::wstring deep = at(L"a\\b\\c\\d");
    std::vector<wchar_t> path(deep.begin(), deep.end());
    path.push_back(L'\0');
    ASSERT_TRUE(create_folder_levels(path.data()));
    EXPECT_TRUE(is_folder(deep));
    EXPECT_TRUE(create_folder_levels(path.data())); // an existing folder counts as made

    write_bytes(at(L"file"), "x");
    std::wstring below_file = at(L"file\\sub");
    std::vector<wchar_t> blocked(below_file.begin(), below_file.end());
    blocked.push_back(L'\0');
    EXPECT_FALSE(create_folder_levels(blocked.data()));
    EXPECT_NE(GetLastError(), 0u);
}

} // namespace
