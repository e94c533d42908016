// The settings file: key=value lines in UTF-8, read whole, every fault of the
// file turned into a default and a note, never into a failure.
#include "win/settings.h"

#include <stddef.h>
#include <stdlib.h>
#include <wchar.h>

#include "common/settings_lines.h"
#include "win/entry.h"
#include "win/env_table.h"
#include "win/profile.h"
#include "win_base/paths.h"
#include "win_base/text.h"

Settings settings;
volatile LONG current_stop_timeout = DEFAULT_STOP_TIMEOUT_SECS;

namespace {

enum class KeyKind { text, number };

// What a text value that does not fit its field turns into. A cut
// command-line value swallows what follows it, a cut path or name is another
// file, class or service: Java does not start on them. The heap rule and the
// log file's path fall back to their defaults, which are what an empty value
// gives. Only the texts shown to people are used cut.
enum class OverLong { stops, default_used, cut };

struct Key {
    const wchar_t* name;
    KeyKind kind;
    size_t offset;   // of the field in Settings
    size_t capacity; // text keys: units including the terminator
    OverLong over_long;
};

// clang-format off
#define TEXT_KEY(field, over_long) \
    {L## #field, KeyKind::text, offsetof(Settings, field), \
     sizeof(Settings::field) / sizeof(wchar_t), OverLong::over_long}
#define NUMBER_KEY(field) \
    {L## #field, KeyKind::number, offsetof(Settings, field), 0, OverLong::default_used}
// clang-format on

const Key keys[] = {
    TEXT_KEY(service_name, stops),
    TEXT_KEY(display_name, cut),
    TEXT_KEY(description, cut),
    TEXT_KEY(working_dir, stops),
    TEXT_KEY(java, stops),
    TEXT_KEY(jar, stops),
    TEXT_KEY(main_class, stops),
    TEXT_KEY(java_params, stops),
    TEXT_KEY(launch_params, stops),
    TEXT_KEY(memory, default_used),
    TEXT_KEY(log_file, default_used),
    NUMBER_KEY(log_roll_size_mb),
    NUMBER_KEY(log_keep),
    NUMBER_KEY(stop_timeout_secs),
    TEXT_KEY(start_type, default_used),
    TEXT_KEY(depends_on, default_used),
};
constexpr size_t KEY_COUNT = sizeof keys / sizeof keys[0];

// Keys of the last read whose value did not fit, one bit per row of `keys`;
// of those, the paths that fit as written but not once resolved.
uint32_t over_long_keys = 0;
uint32_t over_long_resolved_keys = 0;
static_assert(KEY_COUNT <= 32, "one bit per key");

// The env.NAME line whose name or value did not fit, or that did not fit
// beside the lines before it; Java does not start without it.
wchar_t over_long_env_key[4 + ENV_NAME_LIMIT + 32]; // a longer name is cut
unsigned long over_long_env_limit = 0;

size_t key_index(const wchar_t* name) {
    size_t i = 0;
    while (i < KEY_COUNT && wcscmp(keys[i].name, name) != 0)
        i++;
    return i;
}

// A note is stored whole or not at all, so that every note stays one line.
void add_note(const wchar_t* prefix, const wchar_t* key) {
    wchar_t note[NOTES_CAPACITY];
    copy_text(note, NOTES_CAPACITY - 1, prefix);
    append_text(note, NOTES_CAPACITY - 1, key);
    append_text(note, NOTES_CAPACITY, L"\n");
    size_t used = wcslen(settings.settings_notes);
    if (used + wcslen(note) < NOTES_CAPACITY)
        append_text(settings.settings_notes, NOTES_CAPACITY, note);
}

void note_over_long(const Key& key, const wchar_t* written_key, bool once_resolved) {
    const wchar_t* format = nullptr;
    switch (key.over_long) {
    case OverLong::stops:
        format = once_resolved ? L"Ignored a path over %lu characters once resolved, and Java "
                                 L"does not start without it: "
                               : L"Ignored a value over %lu characters, and Java does not start "
                                 L"without it: ";
        break;
    case OverLong::default_used:
        format = once_resolved
                     ? L"Ignored a path over %lu characters once resolved, and the default is "
                       L"used: "
                     : L"Ignored a value over %lu characters, and the default is used: ";
        break;
    case OverLong::cut:
        format = L"Cut a value over %lu characters to fit: ";
        break;
    }
    wchar_t prefix[128];
    print_text(prefix, format, (unsigned long)(key.capacity - 1));
    add_note(prefix, written_key);
}

// Cut to the field, never between the two halves of a surrogate pair.
void copy_cut(wchar_t* field, size_t capacity, const wchar_t* value) {
    size_t length = capacity - 1;
    if (IS_HIGH_SURROGATE(value[length - 1])) length--;
    wmemcpy(field, value, length);
    field[length] = 0;
}

// A path that fits as written but not once resolved is refused as one that
// does not fit at all; the field is emptied.
void refuse_unresolved(const wchar_t* name, wchar_t* field) {
    size_t i = key_index(name);
    over_long_keys |= 1u << i;
    over_long_resolved_keys |= 1u << i;
    field[0] = 0;
    note_over_long(keys[i], name, true);
}

void refuse_env(const wchar_t* key, unsigned long limit, const wchar_t* what) {
    if (!over_long_env_key[0]) {
        copy_text(over_long_env_key, sizeof over_long_env_key / sizeof(wchar_t), key);
        over_long_env_limit = limit;
    }
    wchar_t prefix[128];
    print_text(prefix, L"Ignored %ls over %lu characters, and Java does not start without it: ",
               what, limit);
    add_note(prefix, key);
}

void apply_env(const SettingsEntry& entry) {
    // A later line of the same name takes over, as for every key.
    if (_wcsicmp(over_long_env_key, entry.key) == 0) over_long_env_key[0] = 0;
    switch (put_env_line(settings.java_env, JAVA_ENV_CAPACITY, entry.key + 4, entry.value)) {
    case ENV_LINE_PUT:
        break;
    case ENV_LINE_BAD_NAME:
        add_note(L"Ignored bad name: ", entry.key);
        break;
    case ENV_LINE_NAME_TOO_LONG:
        refuse_env(entry.key, (unsigned long)ENV_NAME_LIMIT, L"a name");
        break;
    case ENV_LINE_KEPT:
        add_note(L"Ignored a variable that the launcher keeps as it is: ", entry.key);
        break;
    case ENV_LINE_VALUE_TOO_LONG:
        refuse_env(entry.key, (unsigned long)ENV_VALUE_LIMIT, L"a value");
        break;
    case ENV_LINE_TABLE_FULL:
        refuse_env(entry.key, (unsigned long)(JAVA_ENV_CAPACITY - 1), L"env lines together");
        break;
    }
}

void apply_entry(const SettingsEntry& entry) {
    if (_wcsnicmp(entry.key, L"env.", 4) == 0) {
        apply_env(entry);
        return;
    }
    for (size_t i = 0; i < KEY_COUNT; i++) {
        const Key& key = keys[i];
        if (_wcsicmp(key.name, entry.key) != 0) continue;
        char* field = (char*)&settings + key.offset;
        if (key.kind == KeyKind::text) {
            // A later line with a value that fits takes over, as ever.
            over_long_keys &= ~(1u << i);
            if (wcslen(entry.value) < key.capacity) {
                copy_text((wchar_t*)field, key.capacity, entry.value);
            } else if (key.over_long == OverLong::cut) {
                copy_cut((wchar_t*)field, key.capacity, entry.value);
                note_over_long(key, entry.key, false);
            } else {
                ((wchar_t*)field)[0] = 0;
                over_long_keys |= 1u << i;
                note_over_long(key, entry.key, false);
            }
        } else if (!parse_settings_number(entry.value, (uint32_t*)field)) {
            add_note(L"Ignored bad number: ", entry.key);
        }
        return;
    }
    add_note(L"Unknown setting: ", entry.key);
}

void apply_text(wchar_t* text) {
    SettingsEntry entry;
    for (wchar_t* cursor = text; next_settings_line(&cursor, &entry);) {
        if (entry.key) apply_entry(entry);
    }
}

void reset_to_defaults() {
    ZeroMemory(&settings, sizeof settings);
    over_long_keys = 0;
    over_long_resolved_keys = 0;
    over_long_env_key[0] = 0;
    settings.log_roll_size_mb = DEFAULT_LOG_ROLL_SIZE_MB;
    settings.log_keep = DEFAULT_LOG_KEEP;
    settings.stop_timeout_secs = DEFAULT_STOP_TIMEOUT_SECS;
    copy_text(settings.jar, PATH_CAPACITY, profile.default_jar);
}

void read_and_apply_file() {
    HANDLE file = CreateFileW(program_paths.settings_path, GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    settings.found = true;

    DWORD size = GetFileSize(file, nullptr);
    char* bytes = size == INVALID_FILE_SIZE ? nullptr : (char*)malloc((size_t)size + 1);
    DWORD total = 0;
    if (bytes) {
        while (total < size) {
            DWORD count = 0;
            if (!ReadFile(file, bytes + total, size - total, &count, nullptr) || count == 0) break;
            total += count;
        }
    }
    CloseHandle(file);
    if (!bytes) return;

    const char* start = bytes;
    int length = (int)total;
    if (length > 2 && (unsigned char)start[0] == 0xEF && (unsigned char)start[1] == 0xBB &&
        (unsigned char)start[2] == 0xBF) {
        start += 3;
        length -= 3;
    }
    int units = length > 0 ? MultiByteToWideChar(CP_UTF8, 0, start, length, nullptr, 0) : 0;
    wchar_t* text = (wchar_t*)malloc(((size_t)units + 1) * sizeof(wchar_t));
    if (text) {
        if (units > 0) MultiByteToWideChar(CP_UTF8, 0, start, length, text, units);
        text[units] = 0;
        apply_text(text);
        free(text);
    }
    free(bytes);
}

void derive_values() {
    wchar_t resolved[PATH_CAPACITY];
    if (!resolve_path(program_paths.program_folder,
                      settings.working_dir[0] ? settings.working_dir : L".", resolved)) {
        refuse_unresolved(L"working_dir", settings.working_dir);
        resolve_path(program_paths.program_folder, L".", resolved);
    }
    copy_text(settings.working_dir, PATH_CAPACITY, resolved);
    // java and jar stay as written; their users resolve them the same way.
    if (settings.java[0] && !resolve_path(settings.working_dir, settings.java, resolved))
        refuse_unresolved(L"java", settings.java);
    if (settings.jar[0] && !resolve_path(settings.working_dir, settings.jar, resolved))
        refuse_unresolved(L"jar", settings.jar);
    if (!settings.display_name[0]) copy_text(settings.display_name, 256, settings.service_name);
    if (!settings.description[0]) copy_text(settings.description, 512, settings.display_name);
    if (settings.log_file[0] && !resolve_path(settings.working_dir, settings.log_file, resolved))
        refuse_unresolved(L"log_file", settings.log_file);
    if (!settings.log_file[0]) resolve_path(program_paths.program_folder, L"wrapper.log", resolved);
    copy_text(settings.log_file, PATH_CAPACITY, resolved);
    settings.service_start = SERVICE_START_AUTO;
    if (settings.start_type[0] && !parse_start_type(settings.start_type, &settings.service_start))
        add_note(L"Ignored bad value: ", L"start_type");
    if (!parse_dependencies(settings.depends_on, settings.service_dependencies,
                            DEPENDENCY_LIST_CAPACITY))
        add_note(L"Ignored bad value: ", L"depends_on");
    InterlockedExchange(&current_stop_timeout, (LONG)settings.stop_timeout_secs);
}

} // namespace

void load_settings() {
    reset_to_defaults();
    read_and_apply_file();
    derive_values();
}

const wchar_t* over_long_setting(bool stopping_only, unsigned long* limit) {
    for (size_t i = 0; i < KEY_COUNT; i++) {
        if (!(over_long_keys & (1u << i))) continue;
        if (stopping_only && keys[i].over_long != OverLong::stops) continue;
        if (limit) *limit = (unsigned long)(keys[i].capacity - 1);
        return keys[i].name;
    }
    if (over_long_env_key[0]) {
        if (limit) *limit = over_long_env_limit;
        return over_long_env_key;
    }
    return nullptr;
}

bool java_start_refusal(wchar_t* text, size_t capacity) {
    unsigned long limit = 0;
    const wchar_t* key = over_long_setting(true, &limit);
    if (key == nullptr) return false;
    size_t i = key_index(key);
    bool resolved = i < KEY_COUNT && (over_long_resolved_keys & (1u << i)) != 0;
    print_text(text, capacity,
               L"Can't start Java: the setting %ls is longer than %lu characters%ls (%ls)", key,
               limit, resolved ? L" once resolved" : L"", program_paths.settings_path);
    return true;
}

bool is_over_long_setting(const wchar_t* key) {
    for (size_t i = 0; i < KEY_COUNT; i++)
        if ((over_long_keys & (1u << i)) && wcscmp(keys[i].name, key) == 0) return true;
    return false;
}
