#include "provisioning/own_java_folder.h"

#include "common/own_java_names.h"
#include "provisioning/failure_report.h"
#include "provisioning/host.h"
#include "provisioning/policy_marker.h"
#include "provisioning/zip_inflate.h"
#include "win_base/error_text.h"
#include "win_base/paths.h"
#include "win_base/text.h"

namespace {

wchar_t chosen[PATH_CAPACITY]; // empty: the working folder

// A Java that install_own_java would leave as it is (no unfinished download).
bool holds_java(const wchar_t* folder) {
    wchar_t java[PATH_CAPACITY];
    join_path(folder, OWN_JAVA_FOLDER_WIDE.text, java);
    return is_existing_folder(java) && !has_downloading_marker(java);
}

// The folder made with its missing levels, and writable by this process.
bool ready_folder(const wchar_t* folder, DWORD* error) {
    wchar_t made[PATH_CAPACITY];
    copy_text(made, PATH_CAPACITY, folder);
    if (create_folder_levels(made)) return folder_is_writable(folder, error);
    *error = GetLastError();
    // The last level only sees a missing parent; the cause is where the
    // first missing level could not be made.
    wchar_t* cut = nullptr;
    while (!is_existing_folder(made) && (cut = wcsrchr(made, L'\\')) && cut > made)
        *cut = L'\0';
    DWORD parent_error = 0;
    if (cut && !folder_is_writable(made, &parent_error)) *error = parent_error;
    return false;
}

} // namespace

bool folder_is_writable(const wchar_t* folder, DWORD* error) {
    // A new name each time, made only if absent (so never through a planted
    // link), and gone when its handle closes, even if this process is killed.
    static unsigned long counter = 0;
    wchar_t name[64];
    print_text(name, L".write-check-%lu-%lu", GetCurrentProcessId(), ++counter);
    wchar_t path[PATH_CAPACITY];
    join_path(folder, name, path);
    HANDLE probe = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                               FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (probe == INVALID_HANDLE_VALUE) {
        *error = GetLastError();
        return false;
    }
    CloseHandle(probe);
    *error = 0;
    return true;
}

OwnJavaFolderChoice choose_own_java_folder(const wchar_t* per_user_folder) {
    chosen[0] = L'\0';
    const wchar_t* working = provisioning_host.working_dir;
    DWORD working_error = 0;
    if (!per_user_folder || folder_is_writable(working, &working_error))
        return OwnJavaFolderChoice::working_folder;
    if (holds_java(working)) return OwnJavaFolderChoice::working_java;

    DWORD per_user_error = 0;
    if (!ready_folder(per_user_folder, &per_user_error)) {
        const wchar_t* reason = system_error_text(per_user_error);
        report_provisioning_failure(L"%ls needs to write in %ls or in %ls to download Java, and "
                                    L"this user can write in neither: %ls",
                                    provisioning_host.product, working, per_user_folder, reason);
        return OwnJavaFolderChoice::nowhere;
    }
    copy_text(chosen, PATH_CAPACITY, per_user_folder);
    const wchar_t* reason = system_error_text(working_error);
    provisioning_log(L"This user can't write in %ls: %ls%ls The own Java, its updates and %ls are "
                     L"in %ls instead.",
                     working, reason, sentence_stop(reason), INSTALL_LOCK_FILE_WIDE.text, chosen);
    return OwnJavaFolderChoice::per_user;
}

const wchar_t* own_java_folder() {
    return chosen[0] ? chosen : provisioning_host.working_dir;
}
