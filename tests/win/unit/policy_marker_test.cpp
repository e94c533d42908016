#include <windows.h>
#include <gtest/gtest.h>
#include <string.h>
#include <algorithm>

#include "common/java_policy.h"
#include "provisioning/policy_marker.h"
#include "provisioning/whole_file.h"
#include "provisioning_fixture.h"

namespace {

using fixture::read_bytes;
using fixture::write_bytes;

class PolicyTest : public fixture::ScratchTest {
  protected:
    void policy(const std::string& text) { write_bytes(at(L"backup\\updates\\java_policy"), text); }
};

TEST_F(PolicyTest, MissingFileGivesEveryDefault) {
    EXPECT_FALSE(policy_installs_own_java());
    char api[POLICY_API_CAPACITY];
    policy_api_base(api, sizeof api);
    EXPECT_STREQ(api, "https://api.adoptium.net/v3/");
    char track[POLICY_TRACK_CAPACITY];
    policy_track(track, sizeof track);
    EXPECT_STREQ(track, "lts");
    EXPECT_FALSE(track_follows_latest(track));
}

TEST_F(PolicyTest, InstallOwnOnlyForExactlyTrue) {
    struct Case {
        const char* text;
        bool own;
    } const cases[] = {
        {"install_own=true\n", true},
        {"install_own=true  \r\n", true},
        {"install_own=true\ninstall_own=false\n", false},
        {"install_own= true\n", false},
        {"install_own=TRUE\n", false},
        {"\xEF\xBB\xBFinstall_own=true\n", false},
        {"install_own=\n", false},
        {"# install_own=true\n", false},
    };
    for (const Case& c : cases) {
        policy(c.text);
        EXPECT_EQ(policy_installs_own_java(), c.own) << c.text;
    }
}

TEST_F(PolicyTest, ApiGetsItsSlashAndEmptyMeansDefault) {
    struct Case {
        const char* text;
        const char* api;
    } const cases[] = {
        {"api=\n", "https://api.adoptium.net/v3/"},
        {"api=http://127.0.0.1:8080/v3\n", "http://127.0.0.1:8080/v3/"},
        {"api=http://127.0.0.1:8080/v3/\r\n", "http://127.0.0.1:8080/v3/"},
    };
    for (const Case& c : cases) {
        policy(c.text);
        char api[POLICY_API_CAPACITY];
        policy_api_base(api, sizeof api);
        EXPECT_STREQ(api, c.api) << c.text;
    }
    // A value that fills the buffer keeps its length rather than overflowing.
    policy("api=" + std::string(2000, 'a') + "\n");
    char api[POLICY_API_CAPACITY];
    policy_api_base(api, sizeof api);
    EXPECT_EQ(strlen(api), POLICY_API_CAPACITY - 1);
}

TEST_F(PolicyTest, OnlyExactlyLatestFollowsTheNewestRelease) {
    struct Case {
        const char* text;
        bool latest;
        const char* track;
    } const cases[] = {
        {"track=latest\n", true, "latest"},
        {"track=LTS\n", false, "LTS"},
        {"track=Latest\n", false, "Latest"},
        {"track=\n", false, "lts"},
    };
    for (const Case& c : cases) {
        policy(c.text);
        // The track goes into the marker as written; the lookup decides on it.
        char track[POLICY_TRACK_CAPACITY];
        policy_track(track, sizeof track);
        EXPECT_STREQ(track, c.track) << c.text;
        EXPECT_EQ(track_follows_latest(track), c.latest) << c.text;
    }
}

TEST_F(PolicyTest, ReadyValueOfAStagedMarker) {
    struct Case {
        const char* text;
        const char* ready;
    } const cases[] = {
        {"ready=1 \n", "1"}, {"ready=yes\n", "yes"}, {"ready=01\n", "01"}, {"ready=1\r\n", "1"}};
    std::wstring staged = at(L"Java.new");
    for (const Case& c : cases) {
        write_bytes(staged + L"\\mavroftp-java.txt", c.text);
        char ready[MARKER_READY_CAPACITY] = "";
        EXPECT_TRUE(read_marker_value(staged.c_str(), "ready", ready, sizeof ready));
        EXPECT_STREQ(ready, c.ready);
    }
    char release[MARKER_RELEASE_CAPACITY] = "";
    EXPECT_FALSE(read_marker_value(at(L"absent").c_str(), "release", release, sizeof release));
}

TEST(OwnJavaMarker, HasTwelveLinesAndTheUtcStamp) {
    SYSTEMTIME utc = {};
    utc.wYear = 2026;
    utc.wMonth = 3;
    utc.wDay = 2;
    utc.wHour = 9;
    utc.wMinute = 5;
    utc.wSecond = 3;
    char text[OWN_JAVA_MARKER_CAPACITY];
    size_t n = format_own_java_marker(
        text, sizeof text, "jdk-21.0.5+11", "21", "lts",
        "OpenJDK21U-jre_x64_windows_hotspot_21.0.5_11.zip",
        "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef", utc);
    EXPECT_EQ(std::string(text, n),
              "# MavroMFT's own Java (design/72). Only a Java folder with this file is kept up to "
              "date by MavroMFT.\n"
              "vendor=Eclipse Adoptium\n"
              "release=jdk-21.0.5+11\n"
              "feature=21\n"
              "track=lts\n"
              "os=windows\n"
              "arch=x64\n"
              "archive=OpenJDK21U-jre_x64_windows_hotspot_21.0.5_11.zip\n"
              "archive_sha256=0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef\n"
              "signed_by=3B04D753C9050D9A5D343F39843C48A565F8F04B\n"
              "installed=2026-03-02T09:05:03Z\n"
              "installed_by=starter\n");
}

TEST(OwnJavaMarker, OverlongFieldsAreCutAt2047Bytes) {
    SYSTEMTIME utc = {};
    std::string huge(4000, 'r');
    char text[OWN_JAVA_MARKER_CAPACITY];
    size_t n = format_own_java_marker(text, sizeof text, huge.c_str(), "21", "lts", "a", "b", utc);
    EXPECT_EQ(n, 2047u);
    EXPECT_EQ(strlen(text), 2047u);
}

TEST_F(PolicyTest, WrittenMarkerReadsBack) {
    std::wstring java = at(L"Java");
    fixture::make_folders(java);
    ASSERT_TRUE(write_own_java_marker(java.c_str(), "jdk-25+36", "25", "latest", "a.zip",
                                      std::string(64, 'f').c_str()));
    std::string text = read_bytes(java + L"\\mavroftp-java.txt");
    EXPECT_EQ(text.find('\r'), std::string::npos);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 12);
    char release[MARKER_RELEASE_CAPACITY] = "";
    EXPECT_TRUE(read_marker_value(java.c_str(), "release", release, sizeof release));
    EXPECT_STREQ(release, "jdk-25+36");
    EXPECT_FALSE(write_own_java_marker(at(L"no such folder").c_str(), "r", "25", "lts", "a", "b"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
}

TEST_F(PolicyTest, DownloadingMarkerExistsUntilRemoved) {
    std::wstring java = at(L"Java");
    fixture::make_folders(java);
    std::wstring marker = java + L"\\mavroftp-java.downloading";
    EXPECT_FALSE(has_downloading_marker(java.c_str()));
    fixture::write_bytes(marker, "jdk-25+36");
    EXPECT_TRUE(has_downloading_marker(java.c_str()));
    ASSERT_TRUE(DeleteFileW(marker.c_str()));
    EXPECT_FALSE(has_downloading_marker(java.c_str()));
}

TEST_F(PolicyTest, WholeFileRoundTripAndErrors) {
    std::string bytes(3 * 1048576 + 17, '\0');
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i * 7);
    std::wstring path = at(L"big.bin");
    ASSERT_TRUE(write_whole_file(path.c_str(), bytes.data(), bytes.size()));
    size_t size = 0;
    char* back = read_whole_file(path.c_str(), &size);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(size, bytes.size());
    EXPECT_EQ(memcmp(back, bytes.data(), size), 0);
    EXPECT_EQ(back[size], '\0');
    free(back);

    ASSERT_TRUE(write_whole_file(path.c_str(), "", 0)); // replaces with nothing
    back = read_whole_file(path.c_str(), &size);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(size, 0u);
    free(back);

    EXPECT_EQ(read_whole_file(at(L"missing").c_str(), &size), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST_F(PolicyTest, FilesOver512MiBAreRefused) {
    std::wstring path = at(L"sparse.bin");
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    LARGE_INTEGER end;
    end.QuadPart = 536870913;
    SetFilePointerEx(h, end, nullptr, FILE_BEGIN);
    SetEndOfFile(h);
    CloseHandle(h);
    size_t size = 0;
    EXPECT_EQ(read_whole_file(path.c_str(), &size), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_TOO_LARGE));
    // The policy reader then falls back to its defaults.
    fixture::make_folders(at(L"backup\\updates"));
    MoveFileExW(path.c_str(), at(L"backup\\updates\\java_policy").c_str(), 0);
    EXPECT_FALSE(policy_installs_own_java());
}

} // namespace
