// The settings file: key=value lines in UTF-8, read whole, every fault of the
// file turned into a default and a note, never into a failure.
#include "win/settings.h"

#include <stddef.h>
#include <stdlib.h>
#include <wchar.h>

#include "common/settings_lines.h"
#include "provisioning/text.h"
#include "provisioning/working_folder.h"
#include "win/entry.h"
#include "win/profile.h"

Settings settings;
volatile LONG current_stop_timeout = 65;

namespace {

enum class KeyKind { text, number };

struct Key {
    const wchar_t* name;
    KeyKind kind;
    size_t offset;   // of the field in Settings
    size_t capacity; // text keys: units including the terminator
};

// clang-format off
#define TEXT_KEY(field) \
    {L## #field, KeyKind::text, offsetof(Settings, field), sizeof(Settings::field) / sizeof(wchar_t)}
#define NUMBER_KEY(field) {L## #field, KeyKind::number, offsetof(Settings, field), 0}
// clang-format on

const Key keys[] = {
    TEXT_KEY(service_name),  TEXT_KEY(display_name),
    TEXT_KEY(description),   TEXT_KEY(working_dir),
    TEXT_KEY(java),          TEXT_KEY(jar),
    TEXT_KEY(main_class),    TEXT_KEY(java_params),
    TEXT_KEY(launch_params), TEXT_KEY(memory),
    TEXT_KEY(log_file),      NUMBER_KEY(log_roll_size_mb),
    NUMBER_KEY(log_keep),    NUMBER_KEY(stop_timeout_secs),
};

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

void apply_entry(const SettingsEntry& entry) {
    for (const Key& key : keys) {
        if (_wcsicmp(key.name, entry.key) != 0) continue;
        char* field = (char*)&settings + key.offset;
        if (key.kind == KeyKind::text) {
            copy_text((wchar_t*)field, key.capacity, entry.value);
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
    settings.log_roll_size_mb = 100;
    settings.log_keep = 10;
    settings.stop_timeout_secs = 65;
    copy_text(settings.jar, PATH_CAPACITY, profile.default_jar);
}

void read_file() {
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
    read_file();
    derive_values();
}
