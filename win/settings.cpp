// The settings file: key=value lines in UTF-8, read whole, every fault of the
// file turned into a default and a note, never into a failure.
#include "win/settings.h"

#include <stddef.h>
#include <stdlib.h>
#include <wchar.h>

#include "win/entry.h"
#include "win/profile.h"
#include "win/text.h"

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

#define TEXT_KEY(field)                                                                            \
    {                                                                                              \
        L## #field, KeyKind::text, offsetof(Settings, field),                                      \
            sizeof(Settings::field) / sizeof(wchar_t)                                              \
    }
#define NUMBER_KEY(field)                                                                          \
    { L## #field, KeyKind::number, offsetof(Settings, field), 0 }

const Key keys[] = {
    TEXT_KEY(service_name),  TEXT_KEY(display_name),
    TEXT_KEY(description),   TEXT_KEY(working_dir),
    TEXT_KEY(java),          TEXT_KEY(jar),
    TEXT_KEY(main_class),    TEXT_KEY(java_params),
    TEXT_KEY(launch_params), TEXT_KEY(memory),
    TEXT_KEY(log_file),      NUMBER_KEY(log_roll_size_mb),
    NUMBER_KEY(log_keep),    NUMBER_KEY(stop_timeout_secs),
};

bool is_trailing_blank(wchar_t c) {
    return c == L'\t' || c == L'\n' || c == L'\r' || c == L' ';
}
bool is_leading_blank(wchar_t c) {
    return c == L' ' || c == L'\t';
}

// Trims the text between begin and end in place and terminates it.
wchar_t* trim(wchar_t* begin, wchar_t* end) {
    while (end > begin && is_trailing_blank(end[-1]))
        end--;
    *end = 0;
    while (begin < end && is_leading_blank(*begin))
        begin++;
    return begin;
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

// Digits only: a sign, blanks or a value beyond 32 bits count as bad numbers.
bool parse_number(const wchar_t* text, uint32_t* value) {
    if (!*text) return false;
    uint64_t number = 0;
    for (; *text; text++) {
        if (*text < L'0' || *text > L'9') return false;
        number = number * 10 + (uint64_t)(*text - L'0');
        if (number > 0xFFFFFFFFu) return false;
    }
    *value = (uint32_t)number;
    return true;
}

void apply_line(wchar_t* line) {
    if (!*line || *line == L'#') return;
    wchar_t* equals = wcschr(line, L'=');
    if (!equals) return;
    wchar_t* key = trim(line, equals);
    wchar_t* value_end = equals + 1 + wcslen(equals + 1);
    wchar_t* value = trim(equals + 1, value_end);

    for (const Key& entry : keys) {
        if (_wcsicmp(entry.name, key) != 0) continue;
        char* field = (char*)&settings + entry.offset;
        if (entry.kind == KeyKind::text) {
            copy_text((wchar_t*)field, entry.capacity, value);
        } else if (!parse_number(value, (uint32_t*)field)) {
            add_note(L"Ignored bad number: ", key);
        }
        return;
    }
    add_note(L"Unknown setting: ", key);
}

void apply_text(wchar_t* text) {
    wchar_t* line = text;
    for (;;) {
        wchar_t* end = wcschr(line, L'\n');
        wchar_t* next = end ? end + 1 : nullptr;
        if (!end) end = line + wcslen(line);
        apply_line(trim(line, end));
        if (!next) break;
        line = next;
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

void resolve_path(const wchar_t* base, const wchar_t* path, wchar_t* out) {
    wchar_t joined[PATH_CAPACITY];
    bool absolute = (path[0] && path[1] == L':') || (path[0] == L'\\' && path[1] == L'\\') ||
                    (path[0] == L'/' && path[1] == L'/');
    if (absolute) {
        copy_text(joined, PATH_CAPACITY, path);
    } else {
        size_t length = copy_text(joined, PATH_CAPACITY, base);
        if (length > 0 && joined[length - 1] != L'\\') append_text(joined, PATH_CAPACITY, L"\\");
        append_text(joined, PATH_CAPACITY, path);
    }
    for (wchar_t* c = joined; *c; c++) {
        if (*c == L'/') *c = L'\\';
    }
    DWORD length = GetFullPathNameW(joined, PATH_CAPACITY, out, nullptr);
    if (length == 0 || length >= (DWORD)PATH_CAPACITY) copy_text(out, PATH_CAPACITY, joined);
}
