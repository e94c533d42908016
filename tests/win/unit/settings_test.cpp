// The settings reader against real files in a temp folder next to a pretend
// program, so that the settings path and program folder are the real rules'.
#include <gtest/gtest.h>

#include <string.h>

#include <string>

#include "temp_folder.h"
#include "win/entry.h"
#include "win/settings.h"
#include "win_base/paths.h"

namespace {

class SettingsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        program_folder = folder.path() + L"\\app";
        CreateDirectoryW(program_folder.c_str(), nullptr);
        fill_program_paths((program_folder + L"\\launcher.exe").c_str());
    }

    // Writes the settings file and reads it.
    void load(const std::string& bytes) {
        folder.write(L"app\\launcher.conf", bytes);
        load_settings();
    }

    std::wstring resolved(const std::wstring& path) {
        wchar_t out[PATH_CAPACITY];
        resolve_path(program_folder.c_str(), path.c_str(), out);
        return out;
    }

    TempFolder folder;
    std::wstring program_folder;
};

TEST_F(SettingsTest, SettingsPathSitsNextToTheProgram) {
    EXPECT_EQ(program_folder, program_paths.program_folder);
    EXPECT_EQ(program_folder + L"\\launcher.conf", program_paths.settings_path);

    // Only a dot after the last backslash starts an extension.
    fill_program_paths(L"C:\\my.app\\launcher");
    EXPECT_STREQ(L"C:\\my.app\\launcher.conf", program_paths.settings_path);
    EXPECT_STREQ(L"C:\\my.app", program_paths.program_folder);
}

TEST_F(SettingsTest, MissingFileGivesTheDefaults) {
    current_stop_timeout = 7;
    load_settings();
    EXPECT_FALSE(settings.found);
    EXPECT_STREQ(L"", settings.service_name);
    EXPECT_STREQ(L"", settings.display_name);
    EXPECT_STREQ(L"MavroLauncher.jar", settings.jar);
    EXPECT_EQ(program_folder, settings.working_dir);
    EXPECT_EQ(program_folder + L"\\wrapper.log", settings.log_file);
    EXPECT_EQ(100u, settings.log_roll_size_mb);
    EXPECT_EQ(10u, settings.log_keep);
    EXPECT_EQ(65u, settings.stop_timeout_secs);
    EXPECT_EQ(65, current_stop_timeout);
    EXPECT_STREQ(L"", settings.settings_notes);
}

TEST_F(SettingsTest, EmptyFileIsFoundAndKeepsTheDefaults) {
    load("");
    EXPECT_TRUE(settings.found);
    EXPECT_STREQ(L"MavroLauncher.jar", settings.jar);
    load("\xEF\xBB\xBF");
    EXPECT_TRUE(settings.found);
    EXPECT_STREQ(L"", settings.settings_notes);
}

TEST_F(SettingsTest, ByteOrderMarkAndLineEndsDoNotMatter) {
    const char* variants[] = {
        "service_name=Mft\nlog_keep=4\nmemory=50%\n",
        "\xEF\xBB\xBFservice_name=Mft\nlog_keep=4\nmemory=50%\n",
        "service_name=Mft\r\nlog_keep=4\r\nmemory=50%\r\n",
        "\xEF\xBB\xBFservice_name=Mft\r\nlog_keep=4\r\nmemory=50%",
    };
    for (const char* text : variants) {
        SCOPED_TRACE(text);
        load(text);
        EXPECT_STREQ(L"Mft", settings.service_name);
        EXPECT_EQ(4u, settings.log_keep);
        EXPECT_STREQ(L"50%", settings.memory);
        EXPECT_STREQ(L"", settings.settings_notes);
    }
}

TEST_F(SettingsTest, BlanksAroundKeysAndEqualsAndCaseOfKeys) {
    load("  \tLog_Keep \t=  3 \t \r\nSERVICE_NAME= two words \n");
    EXPECT_EQ(3u, settings.log_keep);
    EXPECT_STREQ(L"two words", settings.service_name);
    EXPECT_STREQ(L"", settings.settings_notes);
}

TEST_F(SettingsTest, BadNumbersKeepTheEarlierValueAndLeaveANote) {
    struct Case {
        const char* text;
        uint32_t log_keep;
        const wchar_t* notes;
    } cases[] = {
        {"log_keep=3x\n", 10, L"Ignored bad number: log_keep\n"},
        {"log_keep=\n", 10, L"Ignored bad number: log_keep\n"},
        {"log_keep=4\nLOG_KEEP=x\n", 4, L"Ignored bad number: LOG_KEEP\n"},
        {"log_keep=+5\n", 10, L"Ignored bad number: log_keep\n"},
        {"log_keep=-1\n", 10, L"Ignored bad number: log_keep\n"},
        {"log_keep=4294967296\n", 10, L"Ignored bad number: log_keep\n"},
        {"log_keep=4 2\n", 10, L"Ignored bad number: log_keep\n"},
        {"log_keep=4294967295\n", 4294967295u, L""},
        {"log_keep=007\n", 7, L""},
        {"log_keep=4\nlog_keep=5\n", 5, L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        load(c.text);
        EXPECT_EQ(c.log_keep, settings.log_keep);
        EXPECT_STREQ(c.notes, settings.settings_notes);
    }
}

TEST_F(SettingsTest, StopTimeoutInForceFollowsEveryRead) {
    load("stop_timeout_secs=30\n");
    EXPECT_EQ(30, current_stop_timeout);
    current_stop_timeout = 99; // as if Java had changed it
    load("");
    EXPECT_EQ(65, current_stop_timeout);
}

TEST_F(SettingsTest, UnknownKeysCommentsAndLinesWithoutEquals) {
    load("colour=blue\n# service_name=commented\n#x\nno equals here\n=orphan value\n"
         "service_name=x # y\n");
    EXPECT_STREQ(L"x # y", settings.service_name);
    EXPECT_STREQ(L"Unknown setting: colour\nUnknown setting: \n", settings.settings_notes);
}

TEST_F(SettingsTest, ValuesAreTakenAsWritten) {
    load("java_params=-Dfoo=bar -Xss2m\nlaunch_params=\"quoted\" 'too'\njar=\nmain_class=a.B\n"
         "service_name=a\xFF"
         "b\n");
    EXPECT_STREQ(L"-Dfoo=bar -Xss2m", settings.java_params);
    EXPECT_STREQ(L"\"quoted\" 'too'", settings.launch_params);
    EXPECT_STREQ(L"", settings.jar);
    EXPECT_STREQ(L"a.B", settings.main_class);
    EXPECT_STREQ(L"a\xFFFD"
                 L"b",
                 settings.service_name);
}

TEST_F(SettingsTest, NamesDefaultToTheServiceName) {
    load("service_name=Mft\n");
    EXPECT_STREQ(L"Mft", settings.display_name);
    EXPECT_STREQ(L"Mft", settings.description);
    load("service_name=Mft\ndisplay_name=The server\n");
    EXPECT_STREQ(L"The server", settings.display_name);
    EXPECT_STREQ(L"The server", settings.description);
    load("service_name=Mft\ndescription=Moves files\n");
    EXPECT_STREQ(L"Mft", settings.display_name);
    EXPECT_STREQ(L"Moves files", settings.description);
}

TEST_F(SettingsTest, WorkingFolderAndLogFileResolution) {
    load("working_dir=..\\data\nlog_file=logs/launcher.log\n");
    EXPECT_EQ(folder.path() + L"\\data", settings.working_dir);
    EXPECT_EQ(folder.path() + L"\\data\\logs\\launcher.log", settings.log_file);

    load("working_dir=..\\data\n");
    EXPECT_EQ(program_folder + L"\\wrapper.log", settings.log_file);

    load("working_dir=D:/srv/./x/../mft\nlog_file=\\\\host\\share\\m.log\n");
    EXPECT_STREQ(L"D:\\srv\\mft", settings.working_dir);
    EXPECT_STREQ(L"\\\\host\\share\\m.log", settings.log_file);
}

TEST_F(SettingsTest, ResolvePathRules) {
    struct Case {
        const wchar_t* path;
        std::wstring expected;
    } cases[] = {
        {L"C:\\Data\\..\\Other", L"C:\\Other"},
        {L"//server/share/x", L"\\\\server\\share\\x"},
        {L"\\\\server\\share\\x", L"\\\\server\\share\\x"},
        {L"sub/file.txt", program_folder + L"\\sub\\file.txt"},
        {L"\\single", program_folder + L"\\single"},
        {L"", program_folder + L"\\"},
        {L".", program_folder},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "path " << to_utf8(c.path));
        std::wstring out = resolved(c.path);
        EXPECT_EQ(c.expected, out) << to_utf8(out);
    }

    wchar_t out[PATH_CAPACITY];
    EXPECT_TRUE(resolve_path(L"C:\\App\\", L"x", out));
    EXPECT_STREQ(L"C:\\App\\x", out);

    // The result must fit, whatever the parts; the cut text it leaves is
    // another path.
    std::wstring base = L"C:\\" + std::wstring(2000, L'b');
    EXPECT_TRUE(resolve_path(base.c_str(), std::wstring(2091, L'p').c_str(), out));
    EXPECT_EQ(4095u, wcslen(out));
    EXPECT_FALSE(resolve_path(base.c_str(), std::wstring(2092, L'p').c_str(), out));
    EXPECT_TRUE(resolve_path(base.c_str(), (std::wstring(3000, L'p') + L"\\..\\q").c_str(), out));
    EXPECT_EQ(base + L"\\q", out);
}

// A value that does not fit is never used cut: Java does not start on the
// keys that reach its command line, the service or the files it runs; the
// others take their defaults. Each is noted; a value that just fits is kept.
TEST_F(SettingsTest, OverLongValuesAreNeverUsedCut) {
    struct Case {
        const char* key;
        size_t limit;          // characters that fit
        bool stops;            // Java must not start
        const wchar_t* field;  // after the over-long value
        std::wstring fallback; // what the field holds then
    };
    const std::wstring wrapper = program_folder + L"\\wrapper.log";
    const Case cases[] = {
        {"service_name", 255, true, settings.service_name, L""},
        {"working_dir", 4095, true, settings.working_dir, program_folder},
        {"java", 4095, true, settings.java, L""},
        {"jar", 4095, true, settings.jar, L""},
        {"main_class", 255, true, settings.main_class, L""},
        {"java_params", 8191, true, settings.java_params, L""},
        {"launch_params", 8191, true, settings.launch_params, L""},
        {"memory", 63, false, settings.memory, L""},
        {"log_file", 4095, false, settings.log_file, wrapper},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        std::wstring key(c.key, c.key + strlen(c.key));
        // The service name line comes first, so that it is the key's own
        // line that decides.
        std::string base = std::string(c.key) == "service_name" ? "" : "service_name=Mft\n";
        // A path that just fits is one that is joined to nothing.
        std::string start = c.limit == PATH_CAPACITY - 1 ? "C:\\" : "";
        std::string fits = start + std::string(c.limit - start.size(), 'v');
        load(base + c.key + "=" + fits + "v\n");
        EXPECT_EQ(c.fallback, c.field);
        EXPECT_TRUE(is_over_long_setting(key.c_str()));
        unsigned long limit = 0;
        const wchar_t* stopping = over_long_setting(true, &limit);
        EXPECT_EQ(c.stops, stopping != nullptr);
        wchar_t refusal[PATH_CAPACITY];
        EXPECT_EQ(c.stops, java_start_refusal(refusal, PATH_CAPACITY));
        if (stopping) {
            EXPECT_EQ(key, stopping);
            EXPECT_EQ(c.limit, limit);
            EXPECT_EQ(L"Can't start Java: the setting " + key + L" is longer than " +
                          std::to_wstring(c.limit) + L" characters (" +
                          program_paths.settings_path + L")",
                      refusal);
        }
        wchar_t note[160];
        _snwprintf(note, 160, L"Ignored a value over %lu characters, and %ls: %ls\n",
                   (unsigned long)c.limit,
                   c.stops ? L"Java does not start without it" : L"the default is used",
                   key.c_str());
        note[159] = 0;
        EXPECT_STREQ(note, settings.settings_notes);

        // A value that fits, alone or after the over-long one, is used.
        for (std::string text : {base + c.key + "=" + fits + "\n",
                                 base + c.key + "=" + fits + "v\n" + c.key + "=" + fits + "\n"}) {
            load(text);
            EXPECT_FALSE(is_over_long_setting(key.c_str()));
            // Behind a working folder that long, the default jar does not fit.
            EXPECT_STREQ(c.key == std::string("working_dir") ? L"jar" : nullptr,
                         over_long_setting(false, nullptr));
            if (c.key != std::string("working_dir") && c.key != std::string("log_file")) {
                EXPECT_EQ(std::wstring(fits.begin(), fits.end()), c.field); // the others resolved
            }
        }
    }
}

// The names shown to people are cut to their field, with a note, and never
// between the two halves of a surrogate pair; nothing stops on them.
TEST_F(SettingsTest, DisplayNameAndDescriptionAreCut) {
    struct Case {
        const char* key;
        const wchar_t* field;
        size_t limit;
    };
    const Case cases[] = {
        {"display_name", settings.display_name, 255},
        {"description", settings.description, 511},
    };
    const std::string pair = "\xF0\x9F\x98\x80"; // U+1F600: two UTF-16 units
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        std::wstring key(c.key, c.key + strlen(c.key));
        std::wstring note =
            L"Cut a value over " + std::to_wstring(c.limit) + L" characters to fit: " + key + L"\n";

        load(std::string("service_name=Mft\n") + c.key + "=" + std::string(c.limit + 40, 'd') +
             "\n");
        EXPECT_EQ(std::wstring(c.limit, L'd'), c.field);
        EXPECT_EQ(note, settings.settings_notes);
        EXPECT_FALSE(is_over_long_setting(key.c_str()));
        EXPECT_EQ(nullptr, over_long_setting(false, nullptr));

        // The pair would straddle the last unit: both halves go.
        load(std::string("service_name=Mft\n") + c.key + "=" + std::string(c.limit - 1, 'd') +
             pair + "\n");
        EXPECT_EQ(std::wstring(c.limit - 1, L'd'), c.field);
        EXPECT_EQ(note, settings.settings_notes);
        // A pair that ends on the last unit stays whole.
        load(std::string("service_name=Mft\n") + c.key + "=" + std::string(c.limit - 2, 'd') +
             pair + "dd\n");
        EXPECT_EQ(std::wstring(c.limit - 2, L'd') + L"\xD83D\xDE00", c.field);
    }
    // The description's default is the cut display name.
    load("service_name=Mft\ndisplay_name=" + std::string(300, 'n') + "\n");
    EXPECT_EQ(std::wstring(255, L'n'), settings.description);
}

// A path that fits as written but not once joined to its folder is refused
// like one that does not fit; ".." parts that bring it back within the limit
// are normalised away first.
TEST_F(SettingsTest, PathsThatDoNotFitOnceResolved) {
    const std::wstring wrapper = program_folder + L"\\wrapper.log";
    struct Case {
        const char* key;
        bool stops;
        const wchar_t* field;
        std::wstring fallback;
    };
    const Case cases[] = {
        {"working_dir", true, settings.working_dir, program_folder},
        {"java", true, settings.java, L""},
        {"jar", true, settings.jar, L""},
        {"log_file", false, settings.log_file, wrapper},
    };
    // Within 4,095 characters as written, over them behind the program folder.
    const std::string long_name = std::string(4088, 'e') + "\\app.jar";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        std::wstring key(c.key, c.key + strlen(c.key));
        load(std::string("service_name=Mft\n") + c.key + "=" + long_name.substr(8) + "\n");
        EXPECT_EQ(c.fallback, c.field);
        EXPECT_TRUE(is_over_long_setting(key.c_str()));
        EXPECT_EQ(std::wstring(L"Ignored a path over 4095 characters once resolved, and ") +
                      (c.stops ? L"Java does not start without it: " : L"the default is used: ") +
                      key + L"\n",
                  settings.settings_notes);
        wchar_t refusal[PATH_CAPACITY];
        EXPECT_EQ(c.stops, java_start_refusal(refusal, PATH_CAPACITY));
        if (c.stops) {
            EXPECT_EQ(L"Can't start Java: the setting " + key +
                          L" is longer than 4095 characters once resolved (" +
                          program_paths.settings_path + L")",
                      refusal);
        }

        // Resolved within the limit: kept.
        load(std::string("service_name=Mft\n") + c.key + "=" + std::string(3000, 'e') + "\\..\\" +
             std::string(1080, 'f') + "\n");
        EXPECT_FALSE(is_over_long_setting(key.c_str()));
        EXPECT_STREQ(L"", settings.settings_notes);
    }
    // An absolute jar is not joined to anything.
    load("service_name=Mft\njar=C:\\" + std::string(4000, 'j') + "\n");
    EXPECT_STREQ(L"", settings.settings_notes);
}

TEST_F(SettingsTest, NotesStayWithinTheirBufferAndWholeLines) {
    std::string text;
    for (int i = 0; i < 300; i++)
        text += "unknown_key_" + std::to_string(i) + "=1\n";
    text += "log_keep=x\n";
    text += std::string(3000, 'k') + "=1\n";
    load(text);
    std::wstring notes = settings.settings_notes;
    ASSERT_LT(notes.size(), (size_t)NOTES_CAPACITY);
    ASSERT_FALSE(notes.empty());
    EXPECT_EQ(L'\n', notes.back());
    EXPECT_EQ(0u, notes.find(L"Unknown setting: unknown_key_0\n"));
    // Every stored note is a whole line.
    size_t start = 0;
    while (start < notes.size()) {
        size_t end = notes.find(L'\n', start);
        ASSERT_NE(std::wstring::npos, end);
        EXPECT_EQ(0u, notes.compare(start, 17, L"Unknown setting: "));
        start = end + 1;
    }

    // A single over-long key gives one cut note.
    load(std::string(3000, 'k') + "=1\n");
    notes = settings.settings_notes;
    EXPECT_EQ((size_t)NOTES_CAPACITY - 1, notes.size());
    EXPECT_EQ(0u, notes.find(L"Unknown setting: kkk"));
    EXPECT_EQ(L'\n', notes.back());
}

} // namespace

namespace {

// The env table as "NAME=value" entries joined with '|'.
std::wstring env_entries() {
    std::wstring text;
    for (const wchar_t* entry = settings.java_env; *entry; entry += wcslen(entry) + 1)
        text += (text.empty() ? L"" : L"|") + std::wstring(entry);
    return text;
}

TEST_F(SettingsTest, EnvLinesForJava) {
    const std::string name_at_limit(255, 'N');
    struct Case {
        std::string lines;
        std::wstring entries;
        std::wstring notes;
        const wchar_t* stops; // the key Java does not start without
    } cases[] = {
        {"", L"", L"", nullptr},
        {"env.APP_MODE=fast\nENV.Other = a=b \n", L"APP_MODE=fast|Other=a=b", L"", nullptr},
        // An empty value is kept: it removes the variable from Java's environment.
        {"env.TEMP=\n", L"TEMP=", L"", nullptr},
        // A later line of the same name, in any case, takes over.
        {"env.Mode=1\nenv.other=x\nenv.MODE=2\n", L"other=x|MODE=2", L"", nullptr},
        {"env.=x\nenv.A=B=C\n", L"A=B=C", L"Ignored bad name: env.\n", nullptr},
        {"env.SystemRoot=C:\\x\nenv.WINDIR=y\nenv.MAVROFTP_LAUNCHER_X=1\n", L"",
         L"Ignored a variable that the launcher keeps as it is: env.SystemRoot\n"
         L"Ignored a variable that the launcher keeps as it is: env.WINDIR\n"
         L"Ignored a variable that the launcher keeps as it is: env.MAVROFTP_LAUNCHER_X\n",
         nullptr},
        {"env." + name_at_limit + "=1\n", std::wstring(255, L'N') + L"=1", L"", nullptr},
        {"env." + name_at_limit + "N=1\n", L"",
         L"Ignored a name over 255 characters, and Java does not start without it: env." +
             std::wstring(256, L'N') + L"\n",
         nullptr},
        {"env.BIG=" + std::string(8191, 'v') + "\n", L"BIG=" + std::wstring(8191, L'v'), L"",
         nullptr},
        {"env.BIG=" + std::string(8192, 'v') + "\n", L"",
         L"Ignored a value over 8191 characters, and Java does not start without it: env.BIG\n",
         L"env.BIG"},
        // The value that fits, after the one that did not, is used.
        {"env.BIG=" + std::string(8192, 'v') + "\nenv.big=1\n", L"big=1",
         L"Ignored a value over 8191 characters, and Java does not start without it: env.BIG\n",
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines.substr(0, 60));
        load(c.lines);
        EXPECT_EQ(c.entries, env_entries());
        EXPECT_EQ(c.notes, settings.settings_notes);
        const wchar_t* stops = over_long_setting(true, nullptr);
        if (c.stops == nullptr && c.notes.find(L"name over") != std::wstring::npos) {
            ASSERT_NE(nullptr, stops);
            EXPECT_EQ(L"env." + std::wstring(256, L'N'), stops);
        } else if (c.stops == nullptr) {
            EXPECT_EQ(nullptr, stops);
        } else {
            EXPECT_STREQ(c.stops, stops);
        }
    }

    // Lines that do not fit together: the one that overflows stops Java.
    std::string lines;
    for (int i = 0; i < 5; i++)
        lines += "env.V" + std::to_string(i) + "=" + std::string(8000, 'x') + "\n";
    load(lines);
    EXPECT_STREQ(L"env.V4", over_long_setting(true, nullptr));
    EXPECT_EQ(0u, std::wstring(settings.settings_notes)
                      .find(L"Ignored env lines together over "
                            L"32767 characters"));
}

TEST_F(SettingsTest, StartTypeAndDependencies) {
    struct Case {
        const char* lines;
        ServiceStartKind start;
        const wchar_t* dependencies; // names joined with '|'
        const wchar_t* notes;
    } cases[] = {
        {"", SERVICE_START_AUTO, L"", L""},
        {"start_type=\n", SERVICE_START_AUTO, L"", L""},
        {"start_type=Manual\n", SERVICE_START_MANUAL, L"", L""},
        {"start_type=manual\nstart_type=delayed\n", SERVICE_START_DELAYED, L"", L""},
        {"start_type=never\n", SERVICE_START_AUTO, L"", L"Ignored bad value: start_type\n"},
        {"depends_on=Tcpip/Dnscache\n", SERVICE_START_AUTO, L"Tcpip|Dnscache", L""},
        {"depends_on=Tcpip/\n", SERVICE_START_AUTO, L"", L"Ignored bad value: depends_on\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines);
        load(c.lines);
        EXPECT_EQ(c.start, settings.service_start);
        std::wstring joined;
        for (const wchar_t* name = settings.service_dependencies; *name; name += wcslen(name) + 1)
            joined += (joined.empty() ? L"" : L"|") + std::wstring(name);
        EXPECT_EQ(std::wstring(c.dependencies), joined);
        EXPECT_STREQ(c.notes, settings.settings_notes);
    }
}

} // namespace
