#include "win_base/error_text.h"

#include "win_base/network_errors.h"
#include "win_base/text.h"

namespace {

constexpr int ERROR_TEXT_CAPACITY = 512;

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
