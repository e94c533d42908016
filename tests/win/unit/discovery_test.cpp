#include <windows.h>
#include <gtest/gtest.h>
#include <string.h>
#include <wchar.h>

#include "provisioning/discovery.h"
#include "provisioning/run_and_capture.h"
#include "provisioning_fixture.h"
#include "win_base/paths.h"

namespace {

using fixture::make_java_home;
using fixture::narrow;
using fixture::read_bytes;
using fixture::version_runs;
using fixture::write_bytes;

const char* const VERSION_25 = "version: err openjdk version \"25\" 2025-09-16\n";

// Environment variables that discovery reads, saved and restored per test.
class DiscoveryTest : public fixture::ScratchTest {
  protected:
    std::wstring saved_path;

    void SetUp() override {
        fixture::ScratchTest::SetUp();
        wchar_t path[32768];
        DWORD n = GetEnvironmentVariableW(L"PATH", path, 32768);
        saved_path = n > 0 && n < 32768 ? path : L"";
        SetEnvironmentVariableW(L"JAVA_HOME", nullptr);
        SetEnvironmentVariableW(L"JAVA_PATH", nullptr);
        settings.java[0] = L'\0';
    }
    void TearDown() override {
        SetEnvironmentVariableW(L"JAVA_HOME", nullptr);
        SetEnvironmentVariableW(L"JAVA_PATH", nullptr);
        SetEnvironmentVariableW(L"PATH", saved_path.c_str());
        fixture::ScratchTest::TearDown();
    }
    std::wstring java_exe(const wchar_t* home) { return at(home) + L"\\bin\\java.exe"; }
};

TEST_F(DiscoveryTest, ReleaseFileDecidesWithoutAProbe) {
    struct Case {
        const char* release;
        int feature;
    } const cases[] = {
        {"IMPLEMENTOR=\"Eclipse Adoptium\"\nJAVA_VERSION=\"1.8.0_392\"\n", 8},
        {"JAVA_VERSION=\"21\"\n", 21},
        {"JAVA_VERSION=\"25.0.1\"\r\n", 25},
        {"JAVA_VERSION=\n", 0}, // empty: unknown, and still no probe
    };
    for (const Case& c : cases) {
        make_java_home(at(L"jdk"), VERSION_25);
        write_bytes(at(L"jdk\\release"), c.release);
        EXPECT_EQ(java_feature_version(java_exe(L"jdk").c_str()), c.feature) << c.release;
        EXPECT_EQ(version_runs(at(L"jdk")), 0) << c.release;
    }
}

TEST_F(DiscoveryTest, ProbeReadsTheQuotedVersionAndNeedsExitZero) {
    struct Case {
        const char* script;
        int feature;
    } const cases[] = {
        {"version: err openjdk version \"25\" 2025-09-16\n", 25},
        {"version: out java version \"1.8.0_392\"\n", 8},
        {"version: err Picked up JAVA_TOOL_OPTIONS\nversion: err openjdk version \"21.0.2\"\n", 21},
        {"version: err openjdk version \"25\" 2025-09-16\nversion: exit 1\n", 0},
        {"version: err openjdk version 25\n", 0},
        {"version: err nothing to see\n", 0},
    };
    for (const Case& c : cases) {
        make_java_home(at(L"jre"), c.script);
        EXPECT_EQ(java_feature_version(java_exe(L"jre").c_str()), c.feature) << c.script;
    }
    EXPECT_EQ(java_feature_version(java_exe(L"absent").c_str()), 0);
    // The probe passed -version to the quoted executable.
    std::string args = read_bytes(at(L"jre\\bin\\java_double.args"));
    EXPECT_NE(args.find("\"" + narrow(java_exe(L"jre")) + "\" -version\n"), std::string::npos)
        << args;
}

TEST_F(DiscoveryTest, FloodedOutputIsCutAndNeverBlocks) {
    make_java_home(at(L"jre"), "version: err openjdk version \"22\"\nversion: flood 2\n");
    wchar_t command[PROBE_COMMAND_CAPACITY];
    _snwprintf(command, PROBE_COMMAND_CAPACITY, L"\"%ls\" -version", java_exe(L"jre").c_str());
    char output[PROBE_OUTPUT_CAPACITY];
    memset(output, 'q', sizeof output);
    EXPECT_EQ(run_and_capture(command, 30, output, sizeof output), 0);
    EXPECT_EQ(strlen(output), 2047u);
    EXPECT_EQ(strncmp(output, "openjdk version \"22\"\n", 21), 0);
    EXPECT_EQ(java_feature_version(java_exe(L"jre").c_str()), 22);

    char small[10];
    EXPECT_EQ(run_and_capture(command, 30, small, sizeof small), 0);
    EXPECT_STREQ(small, "openjdk v");
}

TEST_F(DiscoveryTest, CaptureReturnsTheExitCodeAndStartFailures) {
    make_java_home(at(L"jre"), "version: exit 0x80000003\n");
    wchar_t command[PROBE_COMMAND_CAPACITY];
    _snwprintf(command, PROBE_COMMAND_CAPACITY, L"\"%ls\" -version", java_exe(L"jre").c_str());
    EXPECT_EQ(static_cast<DWORD>(run_and_capture(command, 30, nullptr, 0)), 0x80000003u);
    EXPECT_EQ(run_and_capture(L"\"Z:\\no such folder\\java.exe\" -version", 30, nullptr, 0), -1);
}

// A grandchild that inherited the pipe keeps it open; the probe ends with
// its own child anyway. Whatever the probe started ends with it: the probe
// runs in a job of its own that is closed when it is over.
TEST_F(DiscoveryTest, GrandchildrenDoNotHoldTheProbeAndEndWithIt) {
    for (const char* start_one : {"grandchild_inherit 20000\n", "grandchild 20000\n"}) {
        SCOPED_TRACE(start_one);
        DeleteFileW(at(L"jre\\bin\\java_double.grandchild").c_str());
        make_java_home(at(L"jre"), std::string("version: ") + start_one + VERSION_25);
        ULONGLONG start = GetTickCount64();
        EXPECT_EQ(java_feature_version(java_exe(L"jre").c_str()), 25);
        EXPECT_LT(GetTickCount64() - start, 10000u);
        std::string pid = read_bytes(at(L"jre\\bin\\java_double.grandchild"));
        ASSERT_FALSE(pid.empty());
        HANDLE grandchild =
            OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, strtoul(pid.c_str(), nullptr, 10));
        if (grandchild) { // the pid may already be gone entirely
            // The end is asynchronous; the bound only keeps a fault from hanging the run.
            EXPECT_EQ(WaitForSingleObject(grandchild, 10000), (DWORD)WAIT_OBJECT_0);
            TerminateProcess(grandchild, 0);
            CloseHandle(grandchild);
        }
    }
}

DWORD last_run_pid(const std::wstring& home) {
    std::string argv = read_bytes(home + L"\\bin\\java_double.argv");
    size_t at = argv.rfind(" pid ");
    return at == std::string::npos ? 0 : strtoul(argv.c_str() + at + 5, nullptr, 10);
}

TEST_F(DiscoveryTest, HangingProbeIsEndedAtItsTimeout) {
    make_java_home(at(L"jre"), "version: hang\n");
    wchar_t command[PROBE_COMMAND_CAPACITY];
    _snwprintf(command, PROBE_COMMAND_CAPACITY, L"\"%ls\" -version", java_exe(L"jre").c_str());
    ULONGLONG start = GetTickCount64();
    EXPECT_EQ(run_and_capture(command, 2, nullptr, 0), -1);
    ULONGLONG took = GetTickCount64() - start;
    EXPECT_GE(took, 2000u);
    EXPECT_LT(took, 6000u);
    HANDLE probe = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE,
                               last_run_pid(at(L"jre")));
    if (probe) { // the pid may already be gone entirely
        EXPECT_EQ(WaitForSingleObject(probe, 0), WAIT_OBJECT_0);
        CloseHandle(probe);
    }
}

// The version probe's own 30-second limit: the Java counts as unknown.
TEST_F(DiscoveryTest, HangingJavaIsUnknownAfterThirtySeconds) {
    make_java_home(at(L"jre"), "version: hang\n");
    ULONGLONG start = GetTickCount64();
    EXPECT_EQ(java_feature_version(java_exe(L"jre").c_str()), 0);
    ULONGLONG took = GetTickCount64() - start;
    EXPECT_GE(took, 30000u);
    EXPECT_LT(took, 36000u);
}

TEST_F(DiscoveryTest, RunsHereNeedsAFileAndExitZero) {
    EXPECT_FALSE(java_runs_here(at(L"absent").c_str()));
    fixture::make_folders(at(L"folder\\bin\\java.exe")); // a folder does not count
    EXPECT_FALSE(java_runs_here(at(L"folder").c_str()));
    make_java_home(at(L"good"), "version: err openjdk version \"25\"\n");
    EXPECT_TRUE(java_runs_here(at(L"good").c_str()));
    make_java_home(at(L"bad"), "version: exit 3\n");
    EXPECT_FALSE(java_runs_here(at(L"bad").c_str()));
}

TEST_F(DiscoveryTest, SystemJavaIsTheFirstCandidateOnly) {
    make_java_home(at(L"jdk17"), "version: err openjdk version \"17.0.9\"\n");
    make_java_home(at(L"jdk21"), "version: err openjdk version \"21.0.2\"\n");
    make_java_home(at(L"jdk25"), VERSION_25);
    fixture::make_folders(at(L"empty"));
    // Keep the search path to a folder without Java unless a case sets one.
    SetEnvironmentVariableW(L"PATH", at(L"empty").c_str());

    struct Case {
        const wchar_t* java_home; // null: unset
        const wchar_t* java_path;
        const wchar_t* search_path;
        bool usable;
        const wchar_t* probed; // the home whose double ran, or null
    } const cases[] = {
        {L"jdk21", nullptr, nullptr, true, L"jdk21"},
        {L"empty", L"jdk25", nullptr, true, L"jdk25"},  // JAVA_HOME without bin\java.exe
        {L"jdk17", L"jdk25", nullptr, false, L"jdk17"}, // only JAVA_HOME is probed
        {nullptr, L"jdk17", L"jdk25", false, L"jdk17"},
        {nullptr, nullptr, L"jdk25", true, L"jdk25"},  // the search path
        {L"empty", L"empty", nullptr, false, nullptr}, // nothing anywhere
    };
    for (const Case& c : cases) {
        for (const wchar_t* home : {L"jdk17", L"jdk21", L"jdk25"})
            DeleteFileW((at(home) + L"\\bin\\java_double.argv").c_str());
        SetEnvironmentVariableW(L"JAVA_HOME", c.java_home ? at(c.java_home).c_str() : nullptr);
        SetEnvironmentVariableW(L"JAVA_PATH", c.java_path ? at(c.java_path).c_str() : nullptr);
        std::wstring search = c.search_path ? at(c.search_path) + L"\\bin" : at(L"empty");
        SetEnvironmentVariableW(L"PATH", search.c_str());
        EXPECT_EQ(has_usable_system_java(), c.usable) << narrow(c.java_home ? c.java_home : L"-");
        for (const wchar_t* home : {L"jdk17", L"jdk21", L"jdk25"}) {
            bool ran = version_runs(at(home)) > 0;
            EXPECT_EQ(ran, c.probed && wcscmp(home, c.probed) == 0) << narrow(home);
        }
    }
}

// Where PATH has none, a java.exe in the current folder is not the system's.
TEST_F(DiscoveryTest, SystemJavaIsNotLookedForInTheCurrentFolder) {
    make_java_home(at(L"jdk25"), VERSION_25);
    fixture::make_folders(at(L"empty"));
    SetEnvironmentVariableW(L"PATH", at(L"empty").c_str());
    wchar_t saved[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, saved);
    ASSERT_TRUE(SetCurrentDirectoryW(at(L"jdk25\\bin").c_str()));
    EXPECT_FALSE(has_usable_system_java());
    SetCurrentDirectoryW(saved);
    EXPECT_EQ(version_runs(at(L"jdk25")), 0);
}

TEST_F(DiscoveryTest, FinalChoiceInItsOrder) {
    make_java_home(at(L"Java"), "");
    make_java_home(at(L"home"), "");
    make_java_home(at(L"path"), "");
    make_java_home(at(L"searched"), "");
    fixture::make_folders(at(L"empty"));
    wchar_t system_folder[MAX_PATH];
    GetSystemDirectoryW(system_folder, MAX_PATH);
    const std::wstring system_java = std::wstring(system_folder) + L"\\java.exe";
    const std::wstring system_javaw = std::wstring(system_folder) + L"\\javaw.exe";

    struct Case {
        const wchar_t* java_setting;
        bool own_java;
        bool downloading;
        const wchar_t* java_home;
        const wchar_t* java_path;
        bool application_start;
        std::wstring expected;
        const wchar_t* search_path = L"empty"; // its bin folder is all of PATH
    } const cases[] = {
        {L"custom\\bin\\java.exe", true, false, L"home", nullptr, false,
         at(L"custom\\bin\\java.exe")}, // taken without a check
        {L"C:/jdk/bin/java.exe", true, false, nullptr, nullptr, true, L"C:\\jdk\\bin\\java.exe"},
        {L"", true, false, L"home", nullptr, false, at(L"Java\\bin\\java.exe")},
        {L"", true, false, L"home", nullptr, true, at(L"Java\\bin\\javaw.exe")},
        {L"", true, true, L"home", nullptr, false, at(L"home\\bin\\java.exe")},
        {L"", false, false, L"empty", L"path", false, at(L"path\\bin\\java.exe")},
        {L"", false, false, L"empty", L"path", true, at(L"path\\bin\\javaw.exe")},
        {L"", false, false, L"home", L"path", false, at(L"home\\bin\\java.exe")},
        {L"", false, false, nullptr, nullptr, false, at(L"searched\\bin\\java.exe"), L"searched"},
        {L"", true, true, L"empty", nullptr, true, at(L"searched\\bin\\javaw.exe"), L"searched"},
        // None on PATH: never the bare name, which process creation would
        // look for in the program's and the current folder first.
        {L"", false, false, nullptr, nullptr, false, system_java},
        {L"", true, true, L"empty", nullptr, true, system_javaw},
    };
    for (const Case& c : cases) {
        wcscpy(settings.java, c.java_setting);
        std::wstring own = at(L"Java");
        if (c.own_java)
            MoveFileW(at(L"Java.off").c_str(), own.c_str());
        else
            MoveFileW(own.c_str(), at(L"Java.off").c_str());
        if (c.downloading)
            write_bytes(own + L"\\mavroftp-java.downloading", "jdk-25+36");
        else
            DeleteFileW((own + L"\\mavroftp-java.downloading").c_str());
        SetEnvironmentVariableW(L"JAVA_HOME", c.java_home ? at(c.java_home).c_str() : nullptr);
        SetEnvironmentVariableW(L"JAVA_PATH", c.java_path ? at(c.java_path).c_str() : nullptr);
        SetEnvironmentVariableW(L"PATH", (at(c.search_path) + L"\\bin").c_str());
        wchar_t executable[PATH_CAPACITY];
        find_java(settings.java, c.application_start, executable);
        EXPECT_STREQ(executable, c.expected.c_str()) << narrow(c.expected);
    }
    // The choice checks no version, so no Java was run.
    EXPECT_EQ(version_runs(at(L"home")), 0);
}

TEST_F(DiscoveryTest, RelativeEnvironmentValueIsResolvedAgainstTheWorkingFolder) {
    make_java_home(at(L"rel"), "");
    SetEnvironmentVariableW(L"JAVA_HOME", L"rel");
    wchar_t executable[PATH_CAPACITY];
    find_java(settings.java, false, executable);
    EXPECT_STREQ(executable, at(L"rel\\bin\\java.exe").c_str());
}

} // namespace
