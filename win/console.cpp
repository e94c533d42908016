// User-facing output: the console, redirected output and the result file.
#include "win/console.h"

#include <stdarg.h>
#include <wchar.h>

#include "win_base/text.h"

HANDLE result_file = INVALID_HANDLE_VALUE;

namespace {

constexpr int LINE_CAPACITY = 2046;      // 2045 characters of text, then the terminator
constexpr int LINE_UTF8_CAPACITY = 4096; // a line whose UTF-8 form is longer is not written

bool is_open_handle(HANDLE handle) {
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
    if (is_open_handle(output)) {
        DWORD mode = 0;
        if (GetConsoleMode(output, &mode)) {
            DWORD written = 0;
            WriteConsoleW(output, line, (DWORD)length, &written, nullptr);
        } else {
            write_utf8(output, line, length);
        }
    }
    if (is_open_handle(result_file)) write_utf8(result_file, line, length);
}
