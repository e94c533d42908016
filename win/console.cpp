// User-facing output (console, redirected output, result file) and the text
// helpers for error messages and command lines.
#include "win/console.h"

#include <stdarg.h>
#include <wchar.h>

#include "win/text.h"
#include "win/network_errors.h"

HANDLE result_file = INVALID_HANDLE_VALUE;

namespace {

constexpr int LINE_CAPACITY = 2046;      // 2045 characters of text, then the terminator
constexpr int LINE_UTF8_CAPACITY = 4096; // a line whose UTF-8 form is longer is not written
constexpr int ERROR_TEXT_CAPACITY = 512;

bool valid(HANDLE handle) {
    return handle != nullptr && handle != INVALID_HANDLE_VALUE;
}

void write_utf8(HANDLE handle, const wchar_t* text, int length) {
    char bytes[LINE_UTF8_CAPACITY];
    int count =
        WideCharToMultiByte(CP_UTF8, 0, text, length, bytes, sizeof bytes, nullptr, nullptr);
    if (count <= 0) return;
    DWORD written = 0;
    WriteFile(handle, bytes, (DWORD)count, &written, nullptr);
}

// FormatMessageW from one table into `text`, without trailing CR, LF and blanks;
// the length left.
DWORD format_error(DWORD source, HMODULE module, DWORD code, wchar_t* text) {
    DWORD length = FormatMessageW(source | FORMAT_MESSAGE_IGNORE_INSERTS, module, code, 0, text,
                                  ERROR_TEXT_CAPACITY, nullptr);
    if (length >= ERROR_TEXT_CAPACITY) length = ERROR_TEXT_CAPACITY - 1;
    while (length > 0 &&
           (text[length - 1] == L'\r' || text[length - 1] == L'\n' || text[length - 1] == L' '))
        length--;
    text[length] = 0;
    return length;
}

} // namespace

void console_print(const wchar_t* format, ...) {
    // Two more units than the message: CR LF follow it.
    wchar_t line[LINE_CAPACITY + 2];
    va_list arguments;
    va_start(arguments, format);
    format_text(line, LINE_CAPACITY, format, arguments);
    va_end(arguments);
    int length = (int)wcslen(line);
    line[length++] = L'\r';
    line[length++] = L'\n';
    line[length] = 0;

    HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    if (valid(output)) {
        DWORD mode = 0;
        if (GetConsoleMode(output, &mode)) {
            DWORD written = 0;
            WriteConsoleW(output, line, (DWORD)length, &written, nullptr);
        } else {
            write_utf8(output, line, length);
        }
    }
    if (valid(result_file)) write_utf8(result_file, line, length);
}

const wchar_t* system_error_text(DWORD code) {
    static wchar_t text[ERROR_TEXT_CAPACITY];
    if (format_error(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, code, text) > 0) return text;
    // WinHTTP's codes are in winhttp.dll's own table, not the system's. Only a
    // module already loaded is asked: a WinHTTP code comes from a loaded
    // winhttp.dll, and nothing is loaded from a folder someone else may write.
    HMODULE winhttp = GetModuleHandleW(L"winhttp.dll");
    if (winhttp && format_error(FORMAT_MESSAGE_FROM_HMODULE, winhttp, code, text) > 0) return text;
    const wchar_t* known = network_error_text(code);
    copy_text(text, ERROR_TEXT_CAPACITY, known ? known : L"unknown error");
    return text;
}

bool append_quoted_argument(wchar_t* buffer, size_t capacity, const wchar_t* argument) {
    if (capacity == 0) return false;
    size_t length = wcsnlen(buffer, capacity - 1);
    bool whole = true;
    if (length > 0) {
        if (length + 2 <= capacity)
            buffer[length++] = L' ';
        else
            whole = false;
    }
    if (length + 2 <= capacity)
        buffer[length++] = L'"';
    else
        whole = false;

    // Room for the copied text; the rest is kept for the closing quote.
    size_t limit = capacity > 4 ? capacity - 4 : 0;
    const wchar_t* next = argument;
    while (*next) {
        size_t backslashes = 0;
        while (next[backslashes] == L'\\')
            backslashes++;
        wchar_t after = next[backslashes];
        // A run of backslashes and what follows it are copied as one unit, so
        // that a cut never leaves an odd run in front of the closing quote.
        size_t unit;
        size_t written_backslashes;
        if (after == L'"') {
            written_backslashes = 2 * backslashes + 1;
            unit = written_backslashes + 1;
        } else if (after == 0) {
            written_backslashes = 2 * backslashes;
            unit = written_backslashes;
        } else {
            written_backslashes = backslashes;
            unit = backslashes + 1;
        }
        if (length + unit > limit) {
            whole = false;
            break;
        }
        for (size_t i = 0; i < written_backslashes; i++)
            buffer[length++] = L'\\';
        if (after == 0) break;
        buffer[length++] = after;
        next += backslashes + 1;
    }

    if (length + 2 <= capacity)
        buffer[length++] = L'"';
    else
        whole = false;
    buffer[length] = 0;
    return whole;
}
