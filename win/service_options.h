// How the service starts and which services it waits for: the words of the
// settings file and what the service manager takes and gives back for them.
#pragma once
#include <windows.h>
#include <stddef.h>

enum ServiceStartKind {
    SERVICE_START_AUTO,     // automatic, at boot (the default)
    SERVICE_START_DELAYED,  // automatic, shortly after the automatic ones
    SERVICE_START_MANUAL,   // on demand
    SERVICE_START_DISABLED, // not at all
};

// A depends_on value holds at most 2047 characters. As a list every '/'
// becomes a terminator and one more ends the list, so it never needs more
// than 2049 units.
constexpr size_t DEPENDS_ON_CAPACITY = 2048;
constexpr size_t DEPENDENCY_LIST_CAPACITY = DEPENDS_ON_CAPACITY + 1;
constexpr size_t SERVICE_NAME_LIMIT = 256; // what the service manager takes

// The setting's word (auto, delayed, manual, disabled; any case). False for
// any other word.
bool parse_start_type(const wchar_t* word, ServiceStartKind* kind);

// The service manager's start type for a kind; delayed is automatic with the
// delayed flag set apart.
DWORD service_start_type(ServiceStartKind kind);

// The word for what the service manager reports: the setting's words, and
// "boot", "system" or "unknown" for what the launcher never sets.
const wchar_t* installed_start_word(DWORD start_type, bool delayed);

// Turns "Tcpip/Dnscache" into the service manager's list of names, each
// terminated, with one more terminator at the end; blanks around a name are
// dropped. An empty value is an empty list. False, with an empty list, for a
// value with an empty name, a name with a backslash, or a name over
// SERVICE_NAME_LIMIT characters.
bool parse_dependencies(const wchar_t* value, wchar_t* list, size_t capacity);

// The list written back as the setting writes it ("Tcpip/Dnscache"), cut to
// `capacity`; empty for an empty list.
void dependencies_text(const wchar_t* list, wchar_t* text, size_t capacity);
