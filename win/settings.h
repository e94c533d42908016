// The settings file next to the program: key=value lines, reread before every
// Java start. Capacities are UTF-16 units including the terminator.
#pragma once
#include <windows.h>
#include <stdint.h>

#include "win/env_table.h"
#include "win/service_options.h"
#include "win_base/paths.h"

constexpr int NOTES_CAPACITY = 2048;

// The env.NAME=value lines as a table of win/env_table.h.
constexpr size_t JAVA_ENV_CAPACITY = 32768;

// What a setting is when the file does not give it.
constexpr uint32_t DEFAULT_LOG_ROLL_SIZE_MB = 100;
constexpr uint32_t DEFAULT_LOG_KEEP = 10;
constexpr uint32_t DEFAULT_STOP_TIMEOUT_SECS = 65;

struct Settings {
    bool found; // the file could be opened
    wchar_t service_name[256];
    wchar_t display_name[256];          // defaults to service_name
    wchar_t description[512];           // defaults to display_name
    wchar_t working_dir[PATH_CAPACITY]; // resolved against the program folder
    wchar_t java[PATH_CAPACITY];        // as written; resolved by its users
    wchar_t jar[PATH_CAPACITY];         // as written; resolved by its users
    wchar_t main_class[256];
    wchar_t java_params[8192];
    wchar_t launch_params[8192];
    wchar_t memory[64];
    wchar_t log_file[PATH_CAPACITY]; // resolved
    uint32_t log_roll_size_mb;
    uint32_t log_keep;
    uint32_t stop_timeout_secs;
    wchar_t start_type[16];                                 // as written; see service_start
    wchar_t depends_on[DEPENDS_ON_CAPACITY];                // as written; see service_dependencies
    ServiceStartKind service_start;                         // from start_type
    wchar_t service_dependencies[DEPENDENCY_LIST_CAPACITY]; // from depends_on, a list
    wchar_t java_env[JAVA_ENV_CAPACITY];                    // the env.NAME lines, in order
    wchar_t settings_notes[NOTES_CAPACITY];                 // one LF-terminated line per note
};

extern Settings settings;

// The stop timeout in force, in seconds; set from stop_timeout_secs by every
// load_settings and changed by Java's control line. Exchanged atomically.
extern volatile LONG current_stop_timeout;

// Resets settings to the defaults, reads the settings file, derives values.
// Never fails and prints nothing.
void load_settings();

// The first key of the last read, in the order of the key table, whose value
// was longer than its field holds or, for a path, than a path once resolved
// (and was therefore not used), with the characters it may have; with
// `stopping_only`, only a key that Java must not start without (service_name,
// working_dir, java, jar, main_class, java_params, launch_params). Null when
// there is none. display_name and description are used cut instead.
const wchar_t* over_long_setting(bool stopping_only, unsigned long* limit);

// The line that says why Java does not start on the settings of the last
// read, into `text`; false when nothing stops it.
bool java_start_refusal(wchar_t* text, size_t capacity);

// Whether the value of `key` (as the key table writes it) was too long.
bool is_over_long_setting(const wchar_t* key);
