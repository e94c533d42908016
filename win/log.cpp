// The launcher log. Every append (and the roll it may trigger, and the console
// echo) happens under one lock, so launcher lines and Java's output never split
// each other. Lines are built in fixed buffers; only pruning uses the heap.
#include "win/log.h"

#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <wchar.h>

#include "win/console.h"
#include "win/settings.h"
#include "win_base/error_text.h"
#include "win_base/text.h"

LauncherLog launcher_log = {{0}, INVALID_HANDLE_VALUE, false, 0, 0, 0, false, false, 0, {}};

namespace {

constexpr size_t LOG_PATH_CAPACITY = sizeof(launcher_log.path) / sizeof(wchar_t);
constexpr size_t EXTENSION_LIMIT = 63;
constexpr size_t DATE_TIME_LENGTH = 16; // "-YYYYMMDD-hhmmss"

bool lock_ready = false;

// Output that could not be written to the log file (a full disk): counted
// until a write works again, which the log then notes. In console mode the
// console is told once per such stretch.
uint64_t lost_nbytes = 0;
bool loss_told = false;

void open_log_file() {
    launcher_log.handle = CreateFileW(launcher_log.path, FILE_APPEND_DATA,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    LARGE_INTEGER size = {};
    if (launcher_log.handle == INVALID_HANDLE_VALUE || !GetFileSizeEx(launcher_log.handle, &size))
        size.QuadPart = 0;
    launcher_log.size = (uint64_t)size.QuadPart;
}

// The extension starts at the last '.' after the last '\'; a longer tail than
// the extension limit is not taken for an extension.
size_t extension_start(const wchar_t* path) {
    size_t length = wcslen(path);
    const wchar_t* slash = wcsrchr(path, L'\\');
    const wchar_t* dot = wcsrchr(path, L'.');
    if (!dot || (slash && dot < slash) || length - (size_t)(dot - path) > EXTENSION_LIMIT)
        return length;
    return (size_t)(dot - path);
}

void prune_rolled_logs() {
    size_t stem_length = extension_start(launcher_log.path);
    const wchar_t* extension = launcher_log.path + stem_length;
    size_t extension_length = wcslen(extension);

    wchar_t folder[LOG_PATH_CAPACITY];
    copy_text(folder, LOG_PATH_CAPACITY, launcher_log.path);
    folder[stem_length] = 0;
    wchar_t* last_slash = wcsrchr(folder, L'\\');
    const wchar_t* base = launcher_log.path + (last_slash ? last_slash - folder + 1 : 0);
    size_t base_length = stem_length - (size_t)(base - launcher_log.path);
    if (last_slash)
        last_slash[1] = 0;
    else
        folder[0] = 0;

    wchar_t pattern[LOG_PATH_CAPACITY];
    copy_text(pattern, LOG_PATH_CAPACITY, launcher_log.path);
    pattern[stem_length] = 0;
    append_text(pattern, LOG_PATH_CAPACITY, L"-*");
    append_text(pattern, LOG_PATH_CAPACITY, extension);

    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(pattern, &found);
    if (search == INVALID_HANDLE_VALUE) return;
    size_t capacity = 32;
    size_t count = 0;
    wchar_t** names = (wchar_t**)malloc(capacity * sizeof(wchar_t*));
    do {
        const wchar_t* name = found.cFileName;
        if (wcslen(name) != base_length + DATE_TIME_LENGTH + extension_length) continue;
        if (_wcsnicmp(name, base, base_length) != 0 ||
            _wcsicmp(name + base_length + DATE_TIME_LENGTH, extension) != 0)
            continue;
        bool dated = name[base_length] == L'-' && name[base_length + 9] == L'-';
        for (size_t i = 1; i < DATE_TIME_LENGTH && dated; i++) {
            wchar_t c = name[base_length + i];
            dated = i == 9 || (c >= L'0' && c <= L'9');
        }
        if (!dated) continue;
        if (count == capacity) {
            wchar_t** grown =
                names ? (wchar_t**)realloc(names, 2 * capacity * sizeof(wchar_t*)) : nullptr;
            if (!grown) break;
            names = grown;
            capacity *= 2;
        }
        if (!names || !(names[count] = _wcsdup(name))) break;
        count++;
    } while (FindNextFileW(search, &found));
    FindClose(search);

    if (count > launcher_log.keep) {
        // Fixed-width digits: the alphabetical order is the age order.
        qsort(names, count, sizeof(wchar_t*), [](const void* a, const void* b) {
            return _wcsicmp(*(const wchar_t* const*)a, *(const wchar_t* const*)b);
        });
        for (size_t i = 0; i < count - launcher_log.keep; i++) {
            wchar_t path[LOG_PATH_CAPACITY];
            copy_text(path, LOG_PATH_CAPACITY, folder);
            append_text(path, LOG_PATH_CAPACITY, names[i]);
            DeleteFileW(path);
        }
    }
    for (size_t i = 0; i < count; i++)
        free(names[i]);
    free(names);
}

void roll_log() {
    CloseHandle(launcher_log.handle);
    launcher_log.handle = INVALID_HANDLE_VALUE;
    size_t stem_length = extension_start(launcher_log.path);
    SYSTEMTIME now;
    GetLocalTime(&now);
    wchar_t stem[LOG_PATH_CAPACITY];
    copy_text(stem, LOG_PATH_CAPACITY, launcher_log.path);
    stem[stem_length] = 0;
    wchar_t rolled[LOG_PATH_CAPACITY];
    print_text(rolled, L"%ls-%04u%02u%02u-%02u%02u%02u%ls", stem, (unsigned)now.wYear,
               (unsigned)now.wMonth, (unsigned)now.wDay, (unsigned)now.wHour, (unsigned)now.wMinute,
               (unsigned)now.wSecond, launcher_log.path + stem_length);
    MoveFileExW(launcher_log.path, rolled, MOVEFILE_REPLACE_EXISTING);
    open_log_file();
    prune_rolled_logs();
}

bool is_open_handle(HANDLE handle) {
    return handle != nullptr && handle != INVALID_HANDLE_VALUE;
}

// One launcher line with its time stamp as UTF-8 in `bytes`
// (LOG_LINE_UTF8_CAPACITY); its byte count, 0 when it cannot be converted.
int format_log_line(const wchar_t* message, char* bytes) {
    SYSTEMTIME now;
    GetLocalTime(&now);
    wchar_t line[LOG_LINE_CAPACITY];
    print_text(line, L"%04u-%02u-%02u %02u:%02u:%02u [launcher] %ls\r\n", (unsigned)now.wYear,
               (unsigned)now.wMonth, (unsigned)now.wDay, (unsigned)now.wHour, (unsigned)now.wMinute,
               (unsigned)now.wSecond, message);
    int length = (int)wcslen(line);
    int count = WideCharToMultiByte(CP_UTF8, 0, line, length, bytes, LOG_LINE_UTF8_CAPACITY,
                                    nullptr, nullptr);
    return count > 0 ? count : 0;
}

// Writes to the log file; false with `*error` when not every byte went.
bool write_log_file(const char* bytes, size_t count, DWORD* written, DWORD* error) {
    *written = 0;
    if (!WriteFile(launcher_log.handle, bytes, (DWORD)count, written, nullptr)) {
        *error = GetLastError();
        return false;
    }
    launcher_log.size += *written;
    *error = ERROR_DISK_FULL; // a short write
    return *written == count;
}

// Before the first bytes that can be written after a loss: the note of how
// much went missing. While even the note cannot be written, the count stays.
void note_lost_output() {
    wchar_t message[LOG_MESSAGE_CAPACITY];
    print_text(message,
               L"The log could not be written for a while: %I64u bytes of output are missing "
               L"here",
               lost_nbytes);
    static char note[LOG_LINE_UTF8_CAPACITY]; // under the log's lock
    int count = format_log_line(message, note);
    DWORD written = 0;
    DWORD error = 0;
    if (count > 0 && write_log_file(note, (size_t)count, &written, &error)) {
        lost_nbytes = 0;
        loss_told = false;
    }
}

void count_lost_output(size_t lost, DWORD error) {
    lost_nbytes += lost;
    if (loss_told || !launcher_log.console_echo) return;
    loss_told = true;
    const wchar_t* reason = system_error_text(error);
    console_print(L"Can't write the log file %ls: %ls%ls Its lines show here only until it can be "
                  L"written again.",
                  launcher_log.path, reason, sentence_stop(reason));
}

} // namespace

void set_log_target(const wchar_t* path, uint64_t roll_limit, uint32_t keep) {
    copy_text(launcher_log.path, LOG_PATH_CAPACITY, path);
    launcher_log.roll_limit = roll_limit;
    launcher_log.keep = keep;
    launcher_log.own_target = true;
}

void set_log_console_echo(bool on) {
    launcher_log.console_echo = on;
}

void open_launcher_log() {
    if (!lock_ready) {
        InitializeCriticalSection(&launcher_log.lock);
        lock_ready = true;
    }
    EnterCriticalSection(&launcher_log.lock);
    if (!launcher_log.own_target) {
        copy_text(launcher_log.path, LOG_PATH_CAPACITY, settings.log_file);
        launcher_log.roll_limit = (uint64_t)settings.log_roll_size_mb * 1048576u;
        launcher_log.keep = settings.log_keep;
    }
    if (is_open_handle(launcher_log.handle)) CloseHandle(launcher_log.handle);
    launcher_log.on = true;
    open_log_file();
    DWORD error = GetLastError();
    launcher_log.open_error = is_open_handle(launcher_log.handle) ? 0 : error;
    if (!is_open_handle(launcher_log.handle))
        console_print(L"Can't open the log file %ls: %ls", launcher_log.path,
                      system_error_text(error));
    prune_rolled_logs();
    LeaveCriticalSection(&launcher_log.lock);
}

void log_line(const wchar_t* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    log_line_v(format, arguments);
    va_end(arguments);
}

void log_line_v(const wchar_t* format, va_list arguments) {
    if (!launcher_log.on) return;
    wchar_t message[LOG_MESSAGE_CAPACITY];
    format_text(message, LOG_MESSAGE_CAPACITY, format, arguments);
    char bytes[LOG_LINE_UTF8_CAPACITY];
    int count = format_log_line(message, bytes);
    if (count <= 0) return;
    append_log_bytes(bytes, (size_t)count);
}

void append_log_bytes(const char* bytes, size_t count) {
    if (!launcher_log.on) return;
    EnterCriticalSection(&launcher_log.lock);
    if (launcher_log.roll_limit != 0 && launcher_log.size != 0 &&
        launcher_log.size + count > launcher_log.roll_limit)
        roll_log();
    if (is_open_handle(launcher_log.handle)) {
        if (lost_nbytes > 0) note_lost_output();
        DWORD written = 0;
        DWORD error = 0;
        if (lost_nbytes > 0 || !write_log_file(bytes, count, &written, &error))
            count_lost_output(count - written, error);
    }
    if (launcher_log.console_echo) {
        HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
        DWORD written = 0;
        if (is_open_handle(output)) WriteFile(output, bytes, (DWORD)count, &written, nullptr);
    }
    LeaveCriticalSection(&launcher_log.lock);
}
