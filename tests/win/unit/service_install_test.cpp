// What install asks of the service manager for start_type and depends_on,
// through recording stand-ins for the calls: Wine's service manager keeps
// neither the delayed start nor dependencies, so the calls are what shows.
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "temp_folder.h"
#include "win/console.h"
#include "win/entry.h"
#include "win/event_log.h"
#include "win/service_commands.h"
#include "win/service_manager_calls.h"
#include "win/service_options.h"
#include "win/settings.h"
#include "win_base/error_text.h"

namespace {

SC_HANDLE const MANAGER = reinterpret_cast<SC_HANDLE>(0x1000);
SC_HANDLE const SERVICE = reinterpret_cast<SC_HANDLE>(0x2000);

// What the stand-ins answer and what they were asked.
struct Recorder {
    bool exists;                   // CreateServiceW fails with ERROR_SERVICE_EXISTS
    BOOL delayed_now;              // the flag as the service manager has it
    bool refuses_delayed;          // setting the flag fails, as under Wine
    const char* called;            // "create" or "change"
    DWORD start_type;              // of that call
    std::wstring depends;          // its dependencies, names joined with '|'; "null" for none given
    std::vector<BOOL> delayed_set; // every setting of the delayed flag
    int open_handles;
    std::wstring source_key;   // the registry key install made
    std::wstring message_file; // its EventMessageFile
    DWORD value_type;          // of that value
    DWORD types_supported;
} recorder;

std::wstring joined(const wchar_t* list) {
    if (list == nullptr) return L"null";
    std::wstring text;
    for (const wchar_t* name = list; *name; name += wcslen(name) + 1)
        text += (text.empty() ? L"" : L"|") + std::wstring(name);
    return text;
}

SC_HANDLE WINAPI open_manager(LPCWSTR, LPCWSTR, DWORD) {
    recorder.open_handles++;
    return MANAGER;
}

SC_HANDLE WINAPI create_service(SC_HANDLE, LPCWSTR, LPCWSTR, DWORD, DWORD, DWORD start_type, DWORD,
                                LPCWSTR, LPCWSTR, LPDWORD, LPCWSTR dependencies, LPCWSTR, LPCWSTR) {
    if (recorder.exists) {
        SetLastError(ERROR_SERVICE_EXISTS);
        return nullptr;
    }
    recorder.called = "create";
    recorder.start_type = start_type;
    recorder.depends = joined(dependencies);
    recorder.open_handles++;
    return SERVICE;
}

SC_HANDLE WINAPI open_service(SC_HANDLE, LPCWSTR, DWORD) {
    recorder.open_handles++;
    return SERVICE;
}

BOOL WINAPI change_config(SC_HANDLE, DWORD, DWORD start_type, DWORD, LPCWSTR, LPCWSTR, LPDWORD,
                          LPCWSTR dependencies, LPCWSTR, LPCWSTR, LPCWSTR) {
    recorder.called = "change";
    recorder.start_type = start_type;
    recorder.depends = joined(dependencies);
    return TRUE;
}

BOOL WINAPI change_config2(SC_HANDLE, DWORD level, LPVOID info) {
    if (level != SERVICE_CONFIG_DELAYED_AUTO_START_INFO) return TRUE;
    recorder.delayed_set.push_back(
        static_cast<SERVICE_DELAYED_AUTO_START_INFO*>(info)->fDelayedAutostart);
    if (recorder.refuses_delayed) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return TRUE;
}

BOOL WINAPI query_config2(SC_HANDLE, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed) {
    if (level != SERVICE_CONFIG_DELAYED_AUTO_START_INFO || size < sizeof(BOOL)) return FALSE;
    reinterpret_cast<SERVICE_DELAYED_AUTO_START_INFO*>(buffer)->fDelayedAutostart =
        recorder.delayed_now;
    *needed = sizeof(SERVICE_DELAYED_AUTO_START_INFO);
    return TRUE;
}

BOOL WINAPI close_handle(SC_HANDLE) {
    recorder.open_handles--;
    return TRUE;
}

HKEY const SOURCE_KEY = reinterpret_cast<HKEY>(0x3000);

LONG WINAPI create_key(HKEY root, LPCWSTR name, DWORD, LPWSTR, DWORD, REGSAM, LPSECURITY_ATTRIBUTES,
                       PHKEY key, LPDWORD) {
    if (root != HKEY_LOCAL_MACHINE) return ERROR_ACCESS_DENIED;
    recorder.source_key = name;
    recorder.open_handles++;
    *key = SOURCE_KEY;
    return ERROR_SUCCESS;
}

LONG WINAPI set_value(HKEY, LPCWSTR name, DWORD, DWORD type, const BYTE* data, DWORD bytes) {
    if (std::wstring(name) == L"EventMessageFile") {
        recorder.message_file.assign(reinterpret_cast<const wchar_t*>(data), bytes / 2 - 1);
        recorder.value_type = type;
    } else if (std::wstring(name) == L"TypesSupported" && type == REG_DWORD) {
        recorder.types_supported = *reinterpret_cast<const DWORD*>(data);
    }
    return ERROR_SUCCESS;
}

LONG WINAPI close_key(HKEY) {
    recorder.open_handles--;
    return ERROR_SUCCESS;
}

class ServiceInstallTest : public ::testing::Test {
  protected:
    void SetUp() override {
        saved = service_manager;
        saved_event_log = event_log_calls;
        event_log_calls.create_key = create_key;
        event_log_calls.set_value = set_value;
        event_log_calls.close_key = close_key;
        service_manager.open_manager = open_manager;
        service_manager.create_service = create_service;
        service_manager.open_service = open_service;
        service_manager.change_config = change_config;
        service_manager.change_config2 = change_config2;
        service_manager.query_config2 = query_config2;
        service_manager.close_handle = close_handle;
        fill_program_paths((folder.path() + L"\\launcher.exe").c_str());
    }
    void TearDown() override {
        service_manager = saved;
        event_log_calls = saved_event_log;
    }

    // Installs with these settings lines; returns the exit code and the
    // printed lines, the folder warnings left out.
    int install(const std::string& lines, std::vector<std::string>* printed) {
        folder.write(L"launcher.conf", "service_name=Mvt\n" + lines);
        load_settings();
        std::wstring out = folder.file(L"out.txt");
        result_file = CreateFileW(out.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                  CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        int code = install_service();
        CloseHandle(result_file);
        result_file = INVALID_HANDLE_VALUE;
        std::string text = read_bytes(out);
        printed->clear();
        for (size_t start = 0; start < text.size();) {
            size_t end = text.find("\r\n", start);
            std::string line = text.substr(start, end - start);
            if (line.compare(0, 8, "Warning:") != 0) printed->push_back(line);
            start = end + 2;
        }
        return code;
    }

    std::string settings_path() {
        std::wstring path = program_paths.settings_path;
        return std::string(path.begin(), path.end());
    }

    ServiceManagerCalls saved;
    EventLogCalls saved_event_log;
    TempFolder folder;
};

TEST_F(ServiceInstallTest, StartTypeAndDependenciesReachTheServiceManager) {
    struct Case {
        const char* name;
        const char* lines;
        bool exists;
        BOOL delayed_now;
        bool refuses_delayed;
        const char* called;
        DWORD start_type;
        const wchar_t* depends;
        std::vector<BOOL> delayed_set;
        int code;
        const char* message; // after the install line; %s the settings path
    };
    const Case cases[] = {
        {"the defaults", "", false, FALSE, false, "create", SERVICE_AUTO_START, L"", {}, 0, ""},
        {"delayed",
         "start_type=delayed\n",
         false,
         FALSE,
         false,
         "create",
         SERVICE_AUTO_START,
         L"",
         {TRUE},
         0,
         ""},
        {"delayed, refused",
         "start_type=Delayed\n",
         false,
         FALSE,
         true,
         "create",
         SERVICE_AUTO_START,
         L"",
         {TRUE},
         1,
         "Can't make Mvt start delayed: "},
        {"manual",
         "start_type=manual\n",
         false,
         FALSE,
         false,
         "create",
         SERVICE_DEMAND_START,
         L"",
         {},
         0,
         ""},
        {"disabled",
         "start_type=DISABLED\n",
         false,
         FALSE,
         false,
         "create",
         SERVICE_DISABLED,
         L"",
         {},
         0,
         ""},
        {"update to manual clears the delay",
         "start_type=manual\n",
         true,
         TRUE,
         false,
         "change",
         SERVICE_DEMAND_START,
         L"",
         {FALSE},
         0,
         ""},
        {"update to auto, the clearing refused",
         "",
         true,
         TRUE,
         true,
         "change",
         SERVICE_AUTO_START,
         L"",
         {FALSE},
         1,
         "Can't turn off the delayed start of Mvt: "},
        {"update that was not delayed",
         "start_type=auto\n",
         true,
         FALSE,
         false,
         "change",
         SERVICE_AUTO_START,
         L"",
         {},
         0,
         ""},
        {"a bad word",
         "start_type=sometimes\n",
         false,
         FALSE,
         false,
         "create",
         SERVICE_AUTO_START,
         L"",
         {},
         0,
         "Ignored bad value: start_type (%s)"},
        {"dependencies",
         "depends_on= Tcpip / Dnscache\n",
         false,
         FALSE,
         false,
         "create",
         SERVICE_AUTO_START,
         L"Tcpip|Dnscache",
         {},
         0,
         ""},
        {"an update replaces them",
         "depends_on=Tcpip\n",
         true,
         FALSE,
         false,
         "change",
         SERVICE_AUTO_START,
         L"Tcpip",
         {},
         0,
         ""},
        // An empty list, not "no change": the old dependencies go.
        {"an update without them removes them",
         "",
         true,
         FALSE,
         false,
         "change",
         SERVICE_AUTO_START,
         L"",
         {},
         0,
         ""},
        {"a bad list",
         "depends_on=Tcpip//Dnscache\n",
         false,
         FALSE,
         false,
         "create",
         SERVICE_AUTO_START,
         L"",
         {},
         0,
         "Ignored bad value: depends_on (%s)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        recorder = Recorder{};
        recorder.exists = c.exists;
        recorder.delayed_now = c.delayed_now;
        recorder.refuses_delayed = c.refuses_delayed;
        std::vector<std::string> printed;
        EXPECT_EQ(c.code, install(c.lines, &printed));
        EXPECT_STREQ(c.called, recorder.called);
        EXPECT_EQ(c.start_type, recorder.start_type);
        EXPECT_EQ(std::wstring(c.depends), recorder.depends);
        EXPECT_EQ(c.delayed_set, recorder.delayed_set);
        EXPECT_EQ(0, recorder.open_handles);
        // Every install registers the program as the source's message file.
        EXPECT_EQ(L"SYSTEM\\CurrentControlSet\\Services\\EventLog\\Application\\Mvt",
                  recorder.source_key);
        EXPECT_EQ(std::wstring(program_paths.executable_path), recorder.message_file);
        EXPECT_EQ((DWORD)REG_EXPAND_SZ, recorder.value_type);
        EXPECT_EQ((DWORD)(EVENTLOG_ERROR_TYPE | EVENTLOG_WARNING_TYPE | EVENTLOG_INFORMATION_TYPE),
                  recorder.types_supported);

        std::string installed =
            c.exists ? "Mvt was already installed; updated it: " : "Mvt installed: ";
        std::string message = c.message;
        size_t at = message.find("%s");
        if (at != std::string::npos) message.replace(at, 2, settings_path());
        ASSERT_FALSE(printed.empty());
        if (at != std::string::npos) {
            // A note comes first, where install applies the settings.
            ASSERT_EQ(2u, printed.size());
            EXPECT_EQ(message, printed[0]);
            EXPECT_EQ(0u, printed[1].find(installed)) << printed[1];
        } else if (!message.empty()) {
            ASSERT_EQ(2u, printed.size());
            EXPECT_EQ(0u, printed[0].find(installed)) << printed[0];
            EXPECT_EQ(0u, printed[1].find(message)) << printed[1];
            EXPECT_GT(printed[1].size(), message.size()); // the system's reason follows
        } else {
            ASSERT_EQ(1u, printed.size());
            EXPECT_EQ(0u, printed[0].find(installed)) << printed[0];
        }
    }
}

TEST(ServiceOptions, StartTypeWords) {
    struct Case {
        const wchar_t* word;
        bool known;
        ServiceStartKind kind;
    } cases[] = {
        {L"auto", true, SERVICE_START_AUTO},         {L"AUTO", true, SERVICE_START_AUTO},
        {L"delayed", true, SERVICE_START_DELAYED},   {L"manual", true, SERVICE_START_MANUAL},
        {L"Disabled", true, SERVICE_START_DISABLED}, {L"demand", false, SERVICE_START_AUTO},
        {L"auto ", false, SERVICE_START_AUTO},       {L"", false, SERVICE_START_AUTO},
    };
    for (const auto& c : cases) {
        ServiceStartKind kind = SERVICE_START_AUTO;
        EXPECT_EQ(c.known, parse_start_type(c.word, &kind)) << c.word;
        EXPECT_EQ(c.kind, kind) << c.word;
    }
    // What status says for what the service manager holds.
    EXPECT_STREQ(L"delayed", installed_start_word(SERVICE_AUTO_START, true));
    EXPECT_STREQ(L"auto", installed_start_word(SERVICE_AUTO_START, false));
    EXPECT_STREQ(L"manual", installed_start_word(SERVICE_DEMAND_START, true));
    EXPECT_STREQ(L"disabled", installed_start_word(SERVICE_DISABLED, false));
    EXPECT_STREQ(L"boot", installed_start_word(SERVICE_BOOT_START, false));
}

TEST(ServiceOptions, DependencyLists) {
    const std::wstring long_name(SERVICE_NAME_LIMIT, L'n');
    struct Case {
        std::wstring value;
        bool good;
        std::wstring list; // names joined with '|'
        std::wstring text; // as status writes it back
    } cases[] = {
        {L"", true, L"", L""},
        {L"  ", true, L"", L""},
        {L"Tcpip", true, L"Tcpip", L"Tcpip"},
        {L"Tcpip/Dnscache", true, L"Tcpip|Dnscache", L"Tcpip/Dnscache"},
        {L" Tcpip\t/ Dns cache ", true, L"Tcpip|Dns cache", L"Tcpip/Dns cache"},
        {L"+NetworkProvider/Tcpip", true, L"+NetworkProvider|Tcpip", L"+NetworkProvider/Tcpip"},
        {long_name, true, long_name, long_name},
        {long_name + L"n", false, L"", L""},
        {L"Tcpip/", false, L"", L""},
        {L"/Tcpip", false, L"", L""},
        {L"Tcpip/ /Dnscache", false, L"", L""},
        {L"a\\b", false, L"", L""},
    };
    for (const Case& c : cases) {
        wchar_t list[DEPENDENCY_LIST_CAPACITY];
        EXPECT_EQ(c.good, parse_dependencies(c.value.c_str(), list, DEPENDENCY_LIST_CAPACITY))
            << c.value.c_str();
        EXPECT_EQ(c.list, joined(list)) << c.value.c_str();
        wchar_t text[DEPENDENCY_LIST_CAPACITY];
        dependencies_text(list, text, DEPENDENCY_LIST_CAPACITY);
        EXPECT_EQ(c.text, text) << c.value.c_str();
    }
    // The longest value of one-letter names fills the list to its last unit.
    std::wstring many;
    while (many.size() + 2 <= DEPENDS_ON_CAPACITY - 1)
        many += many.empty() ? L"a" : L"/a";
    wchar_t list[DEPENDENCY_LIST_CAPACITY];
    EXPECT_TRUE(parse_dependencies(many.c_str(), list, DEPENDENCY_LIST_CAPACITY));
    EXPECT_FALSE(parse_dependencies(L"abc/def", list, 8)); // needs 9 units
    EXPECT_TRUE(parse_dependencies(L"abc/def", list, 9));
}

} // namespace
