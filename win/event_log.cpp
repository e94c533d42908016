#include "win/event_log.h"

#include <wchar.h>

#include "win/profile.h"
#include "win/service_report.h"
#include "win/settings.h"
#include "win_base/paths.h"
#include "win_base/text.h"

EventLogCalls event_log_calls = {
    RegisterEventSourceW, ReportEventW,  DeregisterEventSource, RegCreateKeyExW,  RegSetValueExW,
    RegCloseKey,          RegDeleteKeyW, RegOpenKeyExW,         RegQueryValueExW,
};

namespace {

// Error, warning and information: every type the service writes.
constexpr DWORD TYPES_SUPPORTED =
    EVENTLOG_ERROR_TYPE | EVENTLOG_WARNING_TYPE | EVENTLOG_INFORMATION_TYPE;

} // namespace

const wchar_t* event_source_name() {
    return settings.service_name[0] != L'\0' ? settings.service_name : profile.product;
}

void write_event(DWORD event_id, WORD type, const wchar_t* const* strings, WORD count) {
    if (!running_as_service()) return;
    HANDLE source = event_log_calls.register_source(nullptr, event_source_name());
    if (source == nullptr) return;
    event_log_calls.report(source, type, 0, event_id, nullptr, count, 0,
                           const_cast<const wchar_t**>(strings), nullptr);
    event_log_calls.deregister_source(source);
}

void event_source_key(wchar_t* key, size_t capacity) {
    print_text(key, capacity, L"SYSTEM\\CurrentControlSet\\Services\\EventLog\\Application\\%ls",
               event_source_name());
}

bool register_event_source(const wchar_t* message_file, DWORD* error) {
    wchar_t name[320];
    event_source_key(name, 320);
    HKEY key = nullptr;
    LONG result = event_log_calls.create_key(HKEY_LOCAL_MACHINE, name, 0, nullptr, 0, KEY_SET_VALUE,
                                             nullptr, &key, nullptr);
    if (result == ERROR_SUCCESS) {
        DWORD bytes = (DWORD)((wcslen(message_file) + 1) * sizeof(wchar_t));
        result = event_log_calls.set_value(key, L"EventMessageFile", 0, REG_EXPAND_SZ,
                                           reinterpret_cast<const BYTE*>(message_file), bytes);
        if (result == ERROR_SUCCESS) {
            DWORD types = TYPES_SUPPORTED;
            result = event_log_calls.set_value(key, L"TypesSupported", 0, REG_DWORD,
                                               reinterpret_cast<const BYTE*>(&types), sizeof types);
        }
        event_log_calls.close_key(key);
    }
    *error = (DWORD)result;
    return result == ERROR_SUCCESS;
}

// Whether the source's key names `message_file` as its message file.
bool is_own_source(const wchar_t* name, const wchar_t* message_file) {
    HKEY key = nullptr;
    if (event_log_calls.open_key(HKEY_LOCAL_MACHINE, name, 0, KEY_QUERY_VALUE, &key) !=
        ERROR_SUCCESS)
        return false;
    wchar_t value[PATH_CAPACITY + 1];
    DWORD type = 0;
    DWORD bytes = sizeof value - sizeof(wchar_t);
    LONG result = event_log_calls.query_value(key, L"EventMessageFile", nullptr, &type,
                                              reinterpret_cast<BYTE*>(value), &bytes);
    event_log_calls.close_key(key);
    if (result != ERROR_SUCCESS || (type != REG_EXPAND_SZ && type != REG_SZ)) return false;
    // The bytes read may or may not hold a terminator.
    value[bytes / sizeof(wchar_t)] = 0;
    return _wcsicmp(value, message_file) == 0;
}

bool unregister_event_source(const wchar_t* message_file, DWORD* error) {
    wchar_t name[320];
    event_source_key(name, 320);
    LONG result = ERROR_SUCCESS;
    if (is_own_source(name, message_file)) {
        result = event_log_calls.delete_key(HKEY_LOCAL_MACHINE, name);
        if (result == ERROR_FILE_NOT_FOUND) result = ERROR_SUCCESS;
    }
    *error = (DWORD)result;
    return result == ERROR_SUCCESS;
}
