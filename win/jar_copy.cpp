#include "win/jar_copy.h"

#include <windows.h>
#include <wchar.h>

#include "provisioning/working_folder.h"
#include "win/log.h"
#include "win/settings.h"
#include "win_base/error_text.h"
#include "win_base/paths.h"
#include "win_base/text.h"

namespace {

// Process-wide, used only by the thread that prepares Java starts.
unsigned long copy_counter;
wchar_t copy_path[PATH_CAPACITY]; // empty when no copy exists

constexpr int DELETE_ATTEMPTS = 10;
constexpr DWORD DELETE_PAUSE_MS = 200;

} // namespace

void copy_launcher_jar(const wchar_t* jar, wchar_t* jar_used) {
    wchar_t folder[PATH_CAPACITY];
    working_path(L"backup", folder);
    CreateDirectoryW(folder, nullptr);
    working_path(L"backup\\_tmp", folder);
    CreateDirectoryW(folder, nullptr);

    wchar_t name[64];
    print_text(name, L"MavroLauncher-%lu-%lu.jar", GetCurrentProcessId(), ++copy_counter);
    wchar_t copy[PATH_CAPACITY];
    // A copy at a cut path would be another file.
    if (!resolve_path(folder, name, copy)) {
        log_line(L"Can't copy %ls: its copy in %ls would be over %d characters long. It runs in "
                 L"place.",
                 jar, folder, PATH_CAPACITY - 1);
        wcscpy(jar_used, jar);
        return;
    }
    if (!CopyFileW(jar, copy, FALSE)) {
        const wchar_t* reason = system_error_text(GetLastError());
        log_line(L"Can't copy %ls to %ls: %ls%ls It runs in place.", jar, copy, reason,
                 sentence_stop(reason));
        wcscpy(jar_used, jar);
        return;
    }
    // A fresh time stamp tells the application's sweep of stale copies that
    // this one is in use.
    HANDLE file = CreateFileW(copy, FILE_WRITE_ATTRIBUTES,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        FILETIME now;
        GetSystemTimeAsFileTime(&now);
        SetFileTime(file, nullptr, nullptr, &now);
        CloseHandle(file);
    }
    wcscpy(copy_path, copy);
    wcscpy(jar_used, copy);
}

void delete_launcher_jar_copy() {
    if (!copy_path[0]) return;
    for (int attempt = 1;; ++attempt) {
        if (DeleteFileW(copy_path)) break;
        DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND) break;
        if (attempt == DELETE_ATTEMPTS) {
            const wchar_t* reason = system_error_text(error);
            log_line(L"Can't delete %ls: %ls%ls MavroLauncher removes it at a later start.",
                     copy_path, reason, sentence_stop(reason));
            break;
        }
        Sleep(DELETE_PAUSE_MS);
    }
    copy_path[0] = L'\0';
}
