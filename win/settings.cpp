// The settings file: key=value lines in UTF-8, read whole, every fault of the
// file turned into a default and a note, never into a failure.
#include "win/settings.h"

#include <stddef.h>
#include <stdlib.h>
#include <wchar.h>

#include "common/settings_lines.h"
#include "win/entry.h"
#include "win/profile.h"
#include "win_base/paths.h"
#include "win_base/text.h"

Settings settings;
volatile LONG current_stop_timeout = DEFAULT_STOP_TIMEOUT_SECS;

namespace {

enum class KeyKind { text, number };

// What a text value that does not fit its field turns into; it is never used
// cut. A cut command-line value swallows what follows it, a cut path or name
// is another file, class or service: Java does not start on them. The names
// of the service, the heap rule and the log file's path fall back to their
// defaults, which are what an empty value gives.
enum class OverLong { stops, default_used };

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
    TEXT_KEY(display_name, default_used),
    TEXT_KEY(description, default_used),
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
};
constexpr size_t KEY_COUNT = sizeof keys / sizeof keys[0];

// Keys of the last read whose value did not fit, one bit per row of `keys`.
uint32_t over_long_keys = 0;
static_assert(KEY_COUNT <= 32, "one bit per key");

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

void note_over_long(const Key& key, const wchar_t* written_key) {
    wchar_t prefix[96];
    print_text(prefix,
               key.over_long == OverLong::stops
                   ? L"Ignored a value over %lu characters, and Java does not start without it: "
                   : L"Ignored a value over %lu characters, and the default is used: ",
               (unsigned long)(key.capacity - 1));
    add_note(prefix, written_key);
}

void apply_entry(const SettingsEntry& entry) {
    for (size_t i = 0; i < KEY_COUNT; i++) {
        const Key& key = keys[i];
        if (_wcsicmp(key.name, entry.key) != 0) continue;
        char* field = (char*)&settings + key.offset;
        if (key.kind == KeyKind::text) {
            // A later line with a value that fits takes over, as ever.
            over_long_keys &= ~(1u << i);
            if (wcslen(entry.value) < key.capacity) {
                copy_text((wchar_t*)field, key.capacity, entry.value);
            } else {
                ((wchar_t*)field)[0] = 0;
                over_long_keys |= 1u << i;
                note_over_long(key, entry.key);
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
    resolve_path(program_paths.program_folder,
                 settings.working_dir[0] ? settings.working_dir : L".", resolved);
    copy_text(settings.working_dir, PATH_CAPACITY, resolved);
    if (!settings.display_name[0]) copy_text(settings.display_name, 256, settings.service_name);
    if (!settings.description[0]) copy_text(settings.description, 512, settings.display_name);
    if (settings.log_file[0])
        resolve_path(settings.working_dir, settings.log_file, resolved);
    else
        resolve_path(program_paths.program_folder, L"wrapper.log", resolved);
    copy_text(settings.log_file, PATH_CAPACITY, resolved);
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
    return nullptr;
}

bool is_over_long_setting(const wchar_t* key) {
    for (size_t i = 0; i < KEY_COUNT; i++)
        if ((over_long_keys & (1u << i)) && wcscmp(keys[i].name, key) == 0) return true;
    return false;
}
