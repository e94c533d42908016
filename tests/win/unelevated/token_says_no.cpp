// The unelevated test build's answer to "is this process elevated?": no, as
// for a standard user with UAC turned off, where a relaunch through "runas"
// gets a token that is still not elevated. Linked in place of the real
// question; never delivered.
//
// Every question appends one line to elevation_questions.txt next to the
// program, so that a test can count the runs that asked. From the sixth
// question in one folder on the answer is yes: a build that relaunched without
// end would otherwise fill the test machine with processes.
#include "win/elevation.h"

#include <windows.h>
#include <wchar.h>

namespace {

constexpr DWORD NO_ANSWERS = 5;

} // namespace

bool token_is_elevated() {
    wchar_t path[MAX_PATH + 32];
    DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return false;
    wchar_t* slash = wcsrchr(path, L'\\');
    if (!slash) return false;
    wcscpy(slash + 1, L"elevation_questions.txt");

    HANDLE file = CreateFileW(path, FILE_APPEND_DATA | FILE_READ_DATA, FILE_SHARE_READ, nullptr,
                              OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    LARGE_INTEGER size = {};
    GetFileSizeEx(file, &size);
    DWORD written = 0;
    WriteFile(file, "asked\n", 6, &written, nullptr);
    CloseHandle(file);
    return size.QuadPart / 6 >= NO_ANSWERS;
}
