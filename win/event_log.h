// The service's entries in the Windows Event Log. Their texts are the message
// table built into the program (resources/launcher_events.mc); install
// registers the program as the message file of the event source, which is
// the service's name.
#pragma once
#include <windows.h>

// EVENT_SERVICE_STARTED ... EVENT_FIPS_REFUSAL, made from the message file.
#include "launcher_events.h"

// The calls that write events and register the source, in one table that a
// test may fill with recording functions.
struct EventLogCalls {
    decltype(&RegisterEventSourceW) register_source;
    decltype(&ReportEventW) report;
    decltype(&DeregisterEventSource) deregister_source;
    decltype(&RegCreateKeyExW) create_key;
    decltype(&RegSetValueExW) set_value;
    decltype(&RegCloseKey) close_key;
    decltype(&RegDeleteKeyW) delete_key;
    decltype(&RegOpenKeyExW) open_key;
    decltype(&RegQueryValueExW) query_value;
};
extern EventLogCalls event_log_calls;

// The source name: service_name, or the product word when it is empty.
const wchar_t* event_source_name();

// Writes one event with its insertion strings (%1 ... of its text), only
// when running as the service. Failures are not reported: the log file
// has every line.
void write_event(DWORD event_id, WORD type, const wchar_t* const* strings, WORD count);

// The registry key of the source under the Application log, into `key` of
// `capacity` units.
void event_source_key(wchar_t* key, size_t capacity);

// Registers the source with `message_file` as its EventMessageFile; false
// with the system's error in `*error`.
bool register_event_source(const wchar_t* message_file, DWORD* error);

// Removes the source's key when its EventMessageFile is `message_file`: a
// source of that name that another program registered stays. A key that is
// not there counts as removed.
bool unregister_event_source(const wchar_t* message_file, DWORD* error);
