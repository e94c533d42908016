#include <windows.h>
#include <gtest/gtest.h>
#include <string>

#include "provisioning/swap.h"
#include "provisioning_fixture.h"

namespace {

::testing::Environment* const log_environment =
    ::testing::AddGlobalTestEnvironment(new fixture::LogEnvironment);

using fixture::exists;
using fixture::read_bytes;
using fixture::write_bytes;

class SwapTest : public fixture::ScratchTest {
  protected:
    size_t log_start = 0;

    void SetUp() override {
        fixture::ScratchTest::SetUp();
        log_start = fixture::log_size();
    }

    // A Java home of the double with an own-Java marker holding `marker`.
    void make_java(const wchar_t* name, const std::string& marker, const char* script = "") {
        fixture::make_java_home(at(name), script);
        write_bytes(at(name) + L"\\mavroftp-java.txt", marker);
    }
    std::string release_in(const wchar_t* name) {
        std::string marker = read_bytes(at(name) + L"\\mavroftp-java.txt");
        size_t at = marker.find("release=");
        if (at == std::string::npos) return "(none)";
        return marker.substr(at + 8, marker.find('\n', at) - at - 8);
    }
    std::string state() { return read_bytes(at(L"Java.swap")); }
    std::string log() { return fixture::log_since(log_start); }
    bool logged(const std::string& message) {
        return log().find("[launcher] " + message + "\r\n") != std::string::npos;
    }
};

TEST_F(SwapTest, StableFolderIsLeftAlone) {
    make_java(L"Java", "release=jdk-21+35\n");
    apply_staged_java();
    count_swap_start();
    EXPECT_EQ(release_in(L"Java"), "jdk-21+35");
    EXPECT_FALSE(exists(at(L"Java.swap")));
    EXPECT_FALSE(exists(at(L"Java.old")));
    EXPECT_EQ(log(), "");
}

TEST_F(SwapTest, OnlyReadyExactlyOneIsSwappedIn) {
    struct Case {
        const char* marker;
        bool swapped;
    } const cases[] = {
        {"release=jdk-25+36\n", false},           {"release=jdk-25+36\nready=yes\n", false},
        {"release=jdk-25+36\nready=01\n", false}, {"release=jdk-25+36\nready=\n", false},
        {"ready= 1\nrelease=jdk-25+36\n", false}, {"release=jdk-25+36\nready=1 \r\n", true},
    };
    for (const Case& c : cases) {
        fixture::run_unix(
            "/bin/rm", {"-rf", fixture::unix_path(at(L"Java")), fixture::unix_path(at(L"Java.new")),
                        fixture::unix_path(at(L"Java.old")), fixture::unix_path(at(L"Java.swap"))});
        make_java(L"Java", "release=jdk-21+35\n");
        make_java(L"Java.new", c.marker);
        apply_staged_java();
        EXPECT_EQ(release_in(L"Java"), c.swapped ? "jdk-25+36" : "jdk-21+35") << c.marker;
        EXPECT_EQ(exists(at(L"Java.new")), !c.swapped) << c.marker;
        EXPECT_EQ(exists(at(L"Java.swap")), c.swapped) << c.marker;
    }
}

TEST_F(SwapTest, StagedJavaIsPutInPlaceAndCountedAtOnce) {
    make_java(L"Java", "release=jdk-21+35\n");
    make_java(L"Java.new", "release=jdk-25+36\nready=1\n");
    write_bytes(at(L"Java.old\\stale.txt"), "from an earlier swap");

    apply_staged_java();
    EXPECT_EQ(release_in(L"Java"), "jdk-25+36");
    EXPECT_EQ(release_in(L"Java.old"), "jdk-21+35");
    EXPECT_FALSE(exists(at(L"Java.old\\stale.txt")));
    EXPECT_FALSE(exists(at(L"Java.new")));
    EXPECT_EQ(state(), "jdk-21+35 jdk-25+36 0\n");
    EXPECT_TRUE(logged("MavroMFT's own Java: Temurin jdk-25+36 is put in place (before it: "
                       "jdk-21+35)"))
        << log();
    // The runs-here probe ran the new java.exe.
    EXPECT_EQ(fixture::version_runs(at(L"Java")), 1);

    count_swap_start();
    EXPECT_EQ(state(), "jdk-21+35 jdk-25+36 1\n");
}

TEST_F(SwapTest, ReleaseNamesFallBack) {
    struct Case {
        bool old_java;
        const char* old_marker;
        const char* new_marker;
        const char* line;
    } const cases[] = {
        {false, "", "release=jdk-25+36\nready=1\n", "none jdk-25+36 0\n"},
        {true, "vendor=x\n", "release=jdk-25+36\nready=1\n", "unknown jdk-25+36 0\n"},
        {true, "release=\n", "ready=1\n", "unknown ? 0\n"},
    };
    for (const Case& c : cases) {
        fixture::run_unix("/bin/rm", {"-rf", fixture::unix_path(at(L"Java")),
                                      fixture::unix_path(at(L"Java.old")),
                                      fixture::unix_path(at(L"Java.swap"))});
        if (c.old_java) make_java(L"Java", c.old_marker);
        make_java(L"Java.new", c.new_marker);
        apply_staged_java();
        EXPECT_EQ(state(), c.line);
    }
}

TEST_F(SwapTest, NewJavaThatDoesNotRunIsTakenBackAtOnce) {
    make_java(L"Java", "release=jdk-21+35\n");
    make_java(L"Java.new", "release=jdk-25+36\nready=1\n", "version: exit 1\n");
    write_bytes(at(L"Java.bad\\older.txt"), "an earlier bad Java");
    apply_staged_java();
    count_swap_start();
    EXPECT_EQ(release_in(L"Java"), "jdk-21+35");
    EXPECT_EQ(release_in(L"Java.bad"), "jdk-25+36");
    EXPECT_FALSE(exists(at(L"Java.bad\\older.txt")));
    EXPECT_FALSE(exists(at(L"Java.old")));
    EXPECT_FALSE(exists(at(L"Java.swap")));
    EXPECT_TRUE(
        logged("MavroMFT's new Java was taken back out (it does not run here); the Java before "
               "it is used"))
        << log();
}

TEST_F(SwapTest, ThirdStartWithoutTheServerUpTakesItBack) {
    make_java(L"Java", "release=jdk-21+35\n");
    make_java(L"Java.new", "release=jdk-25+36\nready=1\n");
    write_bytes(at(L"Java.bad\\older.txt"), "an earlier bad Java");

    apply_staged_java(); // first start: the swap, counted 1
    count_swap_start();
    EXPECT_EQ(state(), "jdk-21+35 jdk-25+36 1\n");
    apply_staged_java(); // second start
    count_swap_start();
    EXPECT_EQ(state(), "jdk-21+35 jdk-25+36 2\n");
    EXPECT_EQ(release_in(L"Java"), "jdk-25+36");
    apply_staged_java(); // third start
    count_swap_start();
    EXPECT_FALSE(exists(at(L"Java.swap")));
    EXPECT_EQ(release_in(L"Java"), "jdk-21+35");
    EXPECT_EQ(release_in(L"Java.bad"), "jdk-25+36");
    EXPECT_FALSE(exists(at(L"Java.bad\\older.txt")));
    EXPECT_FALSE(exists(at(L"Java.old")));
    EXPECT_TRUE(logged("MavroMFT's new Java was taken back out (it was started twice and the "
                       "server never came up); the Java before it is used"))
        << log();
}

TEST_F(SwapTest, ServerUpEndsTheTrial) {
    make_java(L"Java", "release=jdk-21+35\n");
    make_java(L"Java.new", "release=jdk-25+36\nready=1\n");
    apply_staged_java();
    count_swap_start();
    DeleteFileW(at(L"Java.swap").c_str()); // what the application does once it is up
    for (int start = 0; start < 4; ++start) {
        apply_staged_java();
        count_swap_start();
    }
    EXPECT_EQ(release_in(L"Java"), "jdk-25+36");
    EXPECT_EQ(release_in(L"Java.old"), "jdk-21+35");
    EXPECT_FALSE(exists(at(L"Java.bad")));
}

TEST_F(SwapTest, GarbageStateIsCountedFromZero) {
    struct Case {
        std::string garbage;
        const char* rewritten;
    } const cases[] = {
        {std::string("\0\xff\xfe junk", 9), "  1\n"}, // reads as nothing at all
        {"\n\t \n", "  1\n"},
        {"not-a-state", "not-a-state  1\n"}, // a single word reads as the first field
        {"a b many", "a b 1\n"},
        {"a b -5", "a b 1\n"}, // a count below 0 buys no extra starts
    };
    for (const Case& c : cases) {
        write_bytes(at(L"Java.swap"), c.garbage);
        count_swap_start();
        EXPECT_EQ(state(), c.rewritten);
    }
}

// What another process that still runs from Java does on Windows (a move of
// a folder holding an open file fails); Wine moves such folders, so the
// folder is made immutable as well.
struct HeldJava {
    std::wstring folder;
    HANDLE file;
    HeldJava(const std::wstring& java) : folder(java) {
        file = CreateFileW((java + L"\\bin\\java.exe").c_str(), GENERIC_READ, FILE_SHARE_READ,
                           nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        fixture::set_immutable(folder, true);
    }
    void release() {
        if (file == INVALID_HANDLE_VALUE) return;
        fixture::set_immutable(folder, false);
        CloseHandle(file);
        file = INVALID_HANDLE_VALUE;
    }
    ~HeldJava() { release(); }
};

TEST_F(SwapTest, JavaHeldOpenWaitsForTheNextStart) {
    make_java(L"Java", "release=jdk-21+35\n");
    make_java(L"Java.new", "release=jdk-25+36\nready=1\n");
    {
        HeldJava held(at(L"Java"));
        ULONGLONG start = GetTickCount64();
        apply_staged_java();
        ULONGLONG took = GetTickCount64() - start;
        EXPECT_GE(took, 29000u); // 31 attempts, a second apart
        EXPECT_LT(took, 40000u);
    }
    EXPECT_EQ(release_in(L"Java"), "jdk-21+35");
    EXPECT_EQ(release_in(L"Java.new"), "jdk-25+36");
    EXPECT_FALSE(exists(at(L"Java.swap")));
    std::string expected =
        "MavroMFT's new Java (Temurin jdk-25+36) waits: " + fixture::narrow(at(L"Java")) +
        " could not be moved aside (";
    EXPECT_NE(log().find(expected), std::string::npos) << log();
    EXPECT_NE(log().find("); a process may still run from it. The server tries again in its next "
                         "update window\r\n"),
              std::string::npos);

    apply_staged_java(); // the next start, with Java let go
    EXPECT_EQ(release_in(L"Java"), "jdk-25+36");
    EXPECT_EQ(state(), "jdk-21+35 jdk-25+36 0\n");
}

DWORD WINAPI release_later(void* held) {
    Sleep(2500);
    static_cast<HeldJava*>(held)->release();
    return 0;
}

TEST_F(SwapTest, MoveSucceedsOnARetryOnceJavaIsLetGo) {
    make_java(L"Java", "release=jdk-21+35\n");
    make_java(L"Java.new", "release=jdk-25+36\nready=1\n");
    HeldJava held(at(L"Java"));
    HANDLE thread = CreateThread(nullptr, 0, release_later, &held, 0, nullptr);
    ULONGLONG start = GetTickCount64();
    apply_staged_java();
    EXPECT_GE(GetTickCount64() - start, 2500u);
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    EXPECT_EQ(release_in(L"Java"), "jdk-25+36");
    EXPECT_EQ(release_in(L"Java.old"), "jdk-21+35");
    EXPECT_EQ(state(), "jdk-21+35 jdk-25+36 0\n");
}

TEST_F(SwapTest, StagedJavaThatCannotMoveInRestoresTheOldOne) {
    make_java(L"Java", "release=jdk-21+35\n");
    make_java(L"Java.new", "release=jdk-25+36\nready=1\n");
    fixture::set_immutable(at(L"Java.new"), true);
    ULONGLONG start = GetTickCount64();
    apply_staged_java();
    ULONGLONG took = GetTickCount64() - start;
    fixture::set_immutable(at(L"Java.new"), false);
    EXPECT_GE(took, 9500u); // 11 attempts
    EXPECT_EQ(release_in(L"Java"), "jdk-21+35");
    EXPECT_FALSE(exists(at(L"Java.old")));
    EXPECT_EQ(release_in(L"Java.new"), "jdk-25+36");
    EXPECT_FALSE(exists(at(L"Java.swap")));
    EXPECT_NE(log().find("[launcher] MavroMFT's new Java could not be put in place ("),
              std::string::npos)
        << log();
    EXPECT_NE(log().find("); the Java before it is used\r\n"), std::string::npos);
}

TEST_F(SwapTest, TakeBackWhileJavaIsInUseKeepsTheNewJavaAndEndsTheCount) {
    make_java(L"Java", "release=jdk-21+35\n");
    make_java(L"Java.new", "release=jdk-25+36\nready=1\n");
    apply_staged_java();
    write_bytes(at(L"Java.swap"), "jdk-21+35 jdk-25+36 2\n");
    {
        HeldJava held(at(L"Java"));
        count_swap_start();
    }
    EXPECT_EQ(release_in(L"Java"), "jdk-25+36");
    EXPECT_EQ(release_in(L"Java.old"), "jdk-21+35");
    EXPECT_FALSE(exists(at(L"Java.swap")));
    EXPECT_NE(log().find("[launcher] MavroMFT's new Java could not be taken back out (it was "
                         "started twice and the server never came up): " +
                         fixture::narrow(at(L"Java")) + " could not be moved ("),
              std::string::npos)
        << log();
    EXPECT_NE(log().find("); it stays in use\r\n"), std::string::npos);
}

} // namespace
