#include <windows.h>
#include <shellapi.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <wchar.h>
#include <algorithm>
#include <string>
#include <vector>

#include "win/command_line.h"
#include "win/jar_copy.h"
#include "provisioning/failure_report.h"
#include "provisioning_fixture.h"
#include "win_base/paths.h"

namespace {

::testing::Environment* const log_environment =
    ::testing::AddGlobalTestEnvironment(new fixture::LogEnvironment);

using fixture::narrow;
using fixture::write_bytes;

std::vector<std::wstring> split(const wchar_t* command_line) {
    int count = 0;
    wchar_t** argv = CommandLineToArgvW(command_line, &count);
    std::vector<std::wstring> out;
    for (int i = 0; argv && i < count; ++i)
        out.push_back(argv[i]);
    LocalFree(argv);
    return out;
}

TEST(MemoryRule, LogsEveryPreparationsChoice) {
    wchar_t option[64];
    size_t before = fixture::log_size();
    memory_heap_option(L"512", option);
    EXPECT_STREQ(option, L" -Xmx512m");
    EXPECT_EQ(fixture::log_since(before), "");

    for (const wchar_t* refused : {L"101%", L"512m", L"60%x", L"0"}) {
        before = fixture::log_size();
        memory_heap_option(refused, option);
        EXPECT_STREQ(option, L"") << narrow(refused);
        EXPECT_NE(fixture::log_since(before).find(
                      "[launcher] Ignored memory=" + narrow(refused) +
                      " (use a number of MB like 512, or a percentage like 60%)\r\n"),
                  std::string::npos)
            << narrow(refused);
    }

    MEMORYSTATUSEX status = {};
    status.dwLength = sizeof status;
    ASSERT_TRUE(GlobalMemoryStatusEx(&status));
    unsigned long physical = static_cast<unsigned long>(status.ullTotalPhys >> 20);
    unsigned long heap = static_cast<unsigned long>(60ull * physical / 100);
    before = fixture::log_size();
    memory_heap_option(L"60%", option);
    EXPECT_EQ(narrow(option), " -Xmx" + std::to_string(heap) + "m");
    char line[200];
    snprintf(line, sizeof line, "[launcher] memory=60%%: 60%% of %lu MB physical RAM = %lu MB\r\n",
             physical, heap);
    EXPECT_NE(fixture::log_since(before).find(line), std::string::npos) << line;
}

const JavaCommandParts plain = {L"java.exe", L"",    L"", false, L"", L"C:\\app\\MavroLauncher.jar",
                                L"",         nullptr};

TEST(Composition, OrderOfTheParts) {
    wchar_t line[JAVA_COMMAND_LINE_CAPACITY];
    compose_java_command(plain, line);
    EXPECT_STREQ(line, L"\"java.exe\" -XX:-UseBASE64Intrinsics -Dmavromft.launcher=1.0 -jar "
                       L"\"C:\\app\\MavroLauncher.jar\"");

    JavaCommandParts full = {L"C:\\Java\\bin\\java.exe", L"-Xss2m -Dfoo=bar", L" -Xmx512m",   false,
                             L"com.example.Main",        L"C:\\app\\a.jar",   L"-d --port 1", L""};
    compose_java_command(full, line);
    EXPECT_STREQ(line, L"\"C:\\Java\\bin\\java.exe\" -Xss2m -Dfoo=bar -XX:-UseBASE64Intrinsics "
                       L"-Xmx512m -Dmavromft.launcher=1.0 -cp \"C:\\app\\a.jar\" "
                       L"com.example.Main -d --port 1");

    JavaCommandParts application = plain;
    application.executable = L"C:\\Java\\bin\\javaw.exe";
    application.application_start = true;
    compose_java_command(application, line);
    EXPECT_STREQ(line, L"\"C:\\Java\\bin\\javaw.exe\" -XX:-UseBASE64Intrinsics -jar "
                       L"\"C:\\app\\MavroLauncher.jar\"");

    // The own Java's folder is one property before the jar.
    application.own_java_folder = L"C:\\Users\\u\\AppData\\Local\\MavroTest";
    application.main_class = L"com.example.Main";
    compose_java_command(application, line);
    EXPECT_STREQ(line, L"\"C:\\Java\\bin\\javaw.exe\" -XX:-UseBASE64Intrinsics "
                       L"\"-Dmavrotest.own_java_folder=C:\\Users\\u\\AppData\\Local\\MavroTest\" "
                       L"-cp \"C:\\app\\MavroLauncher.jar\" com.example.Main");
}

TEST(Composition, Base64OptionUnlessTheParamsNameIt) {
    struct Case {
        const wchar_t* java_params;
        bool launcher_adds_it;
    } const cases[] = {
        {L"", true},
        {L"-Xss2m", true},
        {L"-XX:+UseBASE64Intrinsics", false},
        {L"-XX:-UseBASE64Intrinsics -Xss2m", false},
        {L"-XX:+usebase64intrinsics", true}, // the search is case-sensitive
    };
    for (const Case& c : cases) {
        JavaCommandParts parts = plain;
        parts.java_params = c.java_params;
        wchar_t line[JAVA_COMMAND_LINE_CAPACITY];
        compose_java_command(parts, line);
        std::vector<std::wstring> args = split(line);
        int launcher_options = 0;
        for (const std::wstring& a : args)
            if (a == L"-XX:-UseBASE64Intrinsics") ++launcher_options;
        int in_params = wcsstr(c.java_params, L"-XX:-UseBASE64Intrinsics") ? 1 : 0;
        EXPECT_EQ(launcher_options, in_params + (c.launcher_adds_it ? 1 : 0))
            << narrow(c.java_params);
    }
}

TEST(Composition, SplitsBackIntoTheIntendedArguments) {
    JavaCommandParts parts = {L"C:\\Program Files\\Java\\bin\\java.exe",
                              L"-Dq=\"a b\" -Dp=C:\\x\\",
                              L" -Xmx64m",
                              false,
                              L"",
                              L"C:\\a b\\say \"hi\"\\app\\",
                              L"\"C:\\dir with\\\\\" tail",
                              L"C:\\Users\\Ann Lee\\MavroTest\\"};
    wchar_t line[JAVA_COMMAND_LINE_CAPACITY];
    compose_java_command(parts, line);
    std::vector<std::wstring> expected = {
        L"C:\\Program Files\\Java\\bin\\java.exe",
        L"-Dq=a b",
        L"-Dp=C:\\x\\",
        L"-XX:-UseBASE64Intrinsics",
        L"-Xmx64m",
        L"-Dmavromft.launcher=1.0",
        L"-Dmavrotest.own_java_folder=C:\\Users\\Ann Lee\\MavroTest\\",
        L"-jar",
        L"C:\\a b\\say \"hi\"\\app\\",
        L"C:\\dir with\\",
        L"tail"};
    EXPECT_EQ(split(line), expected) << narrow(line);
}

TEST(Composition, AppendIsCutAtTheCapacity) {
    std::vector<wchar_t> line(JAVA_COMMAND_LINE_CAPACITY, L'\0');
    std::wstring chunk(20000, L'a');
    append_to_command_line(line.data(), chunk.c_str());
    append_to_command_line(line.data(), chunk.c_str());
    EXPECT_EQ(wcslen(line.data()), static_cast<size_t>(JAVA_COMMAND_LINE_CAPACITY - 1));
    append_to_command_line(line.data(), L"more");
    EXPECT_EQ(wcslen(line.data()), static_cast<size_t>(JAVA_COMMAND_LINE_CAPACITY - 1));

    // Long settings still leave a terminated line that splits.
    std::wstring params(8191, L'p');
    JavaCommandParts parts = plain;
    parts.java_params = params.c_str();
    parts.launch_params = params.c_str();
    parts.main_class = params.c_str();
    std::vector<wchar_t> out(JAVA_COMMAND_LINE_CAPACITY, L'\0');
    compose_java_command(parts, out.data());
    EXPECT_LT(wcslen(out.data()), static_cast<size_t>(JAVA_COMMAND_LINE_CAPACITY));
}

// prepare_java_command against a working folder whose name holds a space.
class PrepareTest : public fixture::ScratchTest {
  protected:
    std::wstring work;

    void SetUp() override {
        fixture::ScratchTest::SetUp();
        work = root + L"\\work dir";
        fixture::make_folders(work);
        wcscpy(settings.working_dir, work.c_str());
        settings.java[0] = L'\0';
        settings.main_class[0] = L'\0';
        settings.java_params[0] = L'\0';
        settings.launch_params[0] = L'\0';
        settings.memory[0] = L'\0';
        wcscpy(settings.jar, L"MavroLauncher.jar");
        SetEnvironmentVariableW(L"JAVA_HOME", nullptr);
        SetEnvironmentVariableW(L"JAVA_PATH", nullptr);
        write_bytes(work + L"\\MavroLauncher.jar", "PK launcher");
        write_bytes(work + L"\\MavroBalance.jar", "PK balance");
        write_bytes(work + L"\\app.jar", "PK app");
        // Without a Java the preparation tries an installation; keep it off the network.
        write_bytes(work + L"\\backup\\updates\\java_policy", "api=http://127.0.0.1:9/v3/\n");
    }
    void TearDown() override {
        delete_launcher_jar_copy();
        fixture::ScratchTest::TearDown();
    }

    // A ready Java.new that the swap would put in place.
    void stage_new_java() {
        fixture::make_java_home(work + L"\\Java.new", "");
        write_bytes(work + L"\\Java.new\\mavroftp-java.txt", "release=jdk-25+36\nready=1\n");
    }
    bool swapped() { return fixture::exists(work + L"\\Java\\mavroftp-java.txt"); }

    std::vector<std::wstring> prepare(bool application_start) {
        std::vector<wchar_t> line(JAVA_COMMAND_LINE_CAPACITY, L'\0');
        prepare_java_command(application_start, line.data());
        return split(line.data());
    }
};

std::wstring copy_name(unsigned long counter) {
    wchar_t name[64];
    _snwprintf(name, 64, L"MavroLauncher-%lu-%lu.jar", GetCurrentProcessId(), counter);
    return name;
}

TEST_F(PrepareTest, LauncherJarRunsFromANumberedCopy) {
    std::vector<std::wstring> args = prepare(false);
    ASSERT_GE(args.size(), 2u);
    std::wstring copy = args.back();
    std::wstring folder = work + L"\\backup\\_tmp\\";
    ASSERT_EQ(copy.compare(0, folder.size(), folder), 0) << narrow(copy);
    EXPECT_EQ(fixture::read_bytes(copy), "PK launcher");
    EXPECT_EQ(args[args.size() - 2], L"-jar");

    // The counter names the next start's copy one higher; each copy goes with
    // its start.
    unsigned long first = 0;
    ASSERT_EQ(
        swscanf(copy.c_str() + folder.size(),
                (L"MavroLauncher-" + std::to_wstring(GetCurrentProcessId()) + L"-%lu.jar").c_str(),
                &first),
        1)
        << narrow(copy);
    EXPECT_EQ(copy.substr(folder.size()), copy_name(first));
    delete_launcher_jar_copy();
    EXPECT_FALSE(fixture::exists(copy));
    std::vector<std::wstring> again = prepare(false);
    EXPECT_EQ(again.back(), folder + copy_name(first + 1));
}

TEST_F(PrepareTest, WhichJarsProvisionAndWhichAreCopied) {
    struct Case {
        const wchar_t* jar;
        const wchar_t* java;
        bool provisions;
        bool copied;
    } const cases[] = {
        {L"MavroLauncher.jar", L"", true, true},
        {L"mavrolauncher.JAR", L"", true, true},
        {L"sub/MavroLauncher.jar", L"", true, true},
        {L"MavroBalance.jar", L"", true, false},
        {L"app.jar", L"", false, false},
        {L"MavroLauncher.jar", L"C:\\jdk\\bin\\java.exe", false, true},
    };
    write_bytes(work + L"\\sub\\MavroLauncher.jar", "PK sub");
    for (const Case& c : cases) {
        fixture::run_unix("/bin/rm", {"-rf", fixture::unix_path(work + L"\\Java"),
                                      fixture::unix_path(work + L"\\Java.swap")});
        stage_new_java();
        wcscpy(settings.jar, c.jar);
        wcscpy(settings.java, c.java);
        std::vector<std::wstring> args = prepare(false);
        EXPECT_EQ(swapped(), c.provisions) << narrow(c.jar);
        bool in_tmp = args.back().find(L"\\backup\\_tmp\\MavroLauncher-") != std::wstring::npos;
        EXPECT_EQ(in_tmp, c.copied) << narrow(c.jar);
        if (!c.copied) {
            wchar_t resolved[PATH_CAPACITY];
            resolve_path(work.c_str(), c.jar, resolved);
            EXPECT_EQ(args.back(), resolved);
        }
        delete_launcher_jar_copy();
    }
}

TEST_F(PrepareTest, ApplicationStartRunsJavawWithoutTheSwapOrTheProperty) {
    fixture::make_java_home(work + L"\\Java", "");
    write_bytes(work + L"\\Java\\mavroftp-java.txt", "release=jdk-21+35\n");
    stage_new_java();
    std::vector<std::wstring> args = prepare(true);
    ASSERT_FALSE(args.empty());
    EXPECT_EQ(args[0], work + L"\\Java\\bin\\javaw.exe");
    for (const std::wstring& a : args)
        EXPECT_NE(a, L"-Dmavromft.launcher=1.0");
    EXPECT_TRUE(fixture::exists(work + L"\\Java.new")); // not swapped in

    std::vector<std::wstring> service = prepare(false);
    EXPECT_EQ(service[0], work + L"\\Java\\bin\\java.exe");
    EXPECT_NE(std::find(service.begin(), service.end(), L"-Dmavromft.launcher=1.0"), service.end());
}

TEST_F(PrepareTest, FullLineSplitsBack) {
    wcscpy(settings.java_params, L"-Xss2m -Dname=\"x y\"");
    wcscpy(settings.memory, L"256");
    wcscpy(settings.main_class, L"com.mavro.Main");
    wcscpy(settings.launch_params, L"-d \"a b\"");
    wcscpy(settings.jar, L"app.jar");
    std::vector<std::wstring> args = prepare(false);
    // No Java anywhere: the system folder's, never a bare name to search for.
    wchar_t system_folder[MAX_PATH];
    GetSystemDirectoryW(system_folder, MAX_PATH);
    std::vector<std::wstring> expected = {std::wstring(system_folder) + L"\\java.exe",
                                          L"-Xss2m",
                                          L"-Dname=x y",
                                          L"-XX:-UseBASE64Intrinsics",
                                          L"-Xmx256m",
                                          L"-Dmavromft.launcher=1.0",
                                          L"-cp",
                                          work + L"\\app.jar",
                                          L"com.mavro.Main",
                                          L"-d",
                                          L"a b"};
    EXPECT_EQ(args, expected);
}

TEST_F(PrepareTest, ClearsTheLastFailureFirst) {
    wcscpy(settings.jar, L"app.jar"); // no installation that could report anew
    report_provisioning_failure(L"left over from before");
    prepare(false);
    EXPECT_STREQ(last_provisioning_failure(), L"");
}

TEST_F(PrepareTest, JarThatCannotBeCopiedRunsInPlace) {
    DeleteFileW((work + L"\\MavroLauncher.jar").c_str());
    size_t before = fixture::log_size();
    std::vector<std::wstring> args = prepare(false);
    EXPECT_EQ(args.back(), work + L"\\MavroLauncher.jar");
    std::string log = fixture::log_since(before);
    EXPECT_NE(log.find("[launcher] Can't copy " + narrow(work) + "\\MavroLauncher.jar to " +
                       narrow(work) + "\\backup\\_tmp\\MavroLauncher-"),
              std::string::npos)
        << log;
    // The system's text ends the sentence with one full stop.
    EXPECT_NE(log.find(": File not found. It runs in place.\r\n"), std::string::npos) << log;
    EXPECT_EQ(log.find(".."), std::string::npos) << log;
}

// A copy whose path would be cut is another file: the jar runs in place.
TEST_F(PrepareTest, CopyThatWouldNotFitRunsInPlace) {
    std::wstring deep = L"C:\\" + std::wstring(4070, L'd');
    wcscpy(settings.working_dir, deep.c_str());
    wchar_t used[PATH_CAPACITY];
    size_t before = fixture::log_size();
    copy_launcher_jar(L"C:\\app\\MavroLauncher.jar", used);
    EXPECT_STREQ(L"C:\\app\\MavroLauncher.jar", used);
    std::string log = fixture::log_since(before);
    EXPECT_NE(log.find("[launcher] Can't copy C:\\app\\MavroLauncher.jar: its copy in " +
                       narrow(deep) +
                       "\\backup\\_tmp would be over 4095 characters long. It "
                       "runs in place.\r\n"),
              std::string::npos)
        << log;
}

TEST_F(PrepareTest, CopyHeldOpenIsLeftForTheApplication) {
    std::vector<std::wstring> args = prepare(false);
    std::wstring copy = args.back();
    HANDLE held = CreateFileW(copy.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    size_t before = fixture::log_size();
    ULONGLONG start = GetTickCount64();
    delete_launcher_jar_copy();
    EXPECT_GE(GetTickCount64() - start, 1800u); // nine pauses of 200 ms
    CloseHandle(held);
    std::string log = fixture::log_since(before);
    EXPECT_NE(log.find("[launcher] Can't delete " + narrow(copy) + ": "), std::string::npos) << log;
    EXPECT_NE(log.find(". MavroLauncher removes it at a later start.\r\n"), std::string::npos)
        << log;
    EXPECT_EQ(log.find(".."), std::string::npos) << log;
    // The path is forgotten: a second call deletes nothing.
    delete_launcher_jar_copy();
    EXPECT_TRUE(fixture::exists(copy));
}

} // namespace
