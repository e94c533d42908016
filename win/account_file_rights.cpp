#include "win/account_file_rights.h"

#include <aclapi.h>
#include <wchar.h>

#include "win/console.h"
#include "win/entry.h"
#include "win/settings.h"
#include "win_base/error_text.h"
#include "win_base/paths.h"
#include "win_base/text.h"

namespace {

// SetNamedSecurityInfoW hands the new inheritable entry down to what the
// folder holds already (an own Java made while the service was LocalSystem).
DWORD grant_in(const wchar_t* folder, PSID sid) {
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    DWORD error = GetNamedSecurityInfoW(folder, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                                        nullptr, &dacl, nullptr, &descriptor);
    if (error != ERROR_SUCCESS) return error;
    PACL granted = dacl_with_own_files_rights(dacl, sid, &error);
    if (granted) {
        wchar_t name[PATH_CAPACITY];
        copy_text(name, PATH_CAPACITY, folder);
        error = SetNamedSecurityInfoW(name, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                                      nullptr, granted, nullptr);
        LocalFree(granted);
    }
    LocalFree(descriptor);
    return error;
}

void grant_and_report(const wchar_t* account, const wchar_t* folder, PSID sid) {
    DWORD error = grant_in(folder, sid);
    if (error == ERROR_SUCCESS) {
        console_print(L"Granted %ls the right to change the files in %ls (its own Java and the "
                      L"updates, Java.lock, the log).",
                      account, folder);
        return;
    }
    const wchar_t* text = system_error_text(error);
    console_print(L"Can't let %ls change the files in %ls: %ls%ls Grant it yourself: icacls "
                  L"\"%ls\" /grant \"%ls:(OI)(CI)M\"",
                  account, folder, text, sentence_stop(text), folder, account);
}

} // namespace

PACL dacl_with_own_files_rights(PACL dacl, PSID sid, DWORD* error) {
    EXPLICIT_ACCESSW access = {};
    access.grfAccessPermissions = OWN_FILES_RIGHTS;
    access.grfAccessMode = GRANT_ACCESS;
    access.grfInheritance = SUB_CONTAINERS_AND_OBJECTS_INHERIT;
    access.Trustee.TrusteeForm = TRUSTEE_IS_SID;
    access.Trustee.TrusteeType = TRUSTEE_IS_UNKNOWN;
    access.Trustee.ptstrName = static_cast<LPWSTR>(sid);
    PACL granted = nullptr;
    *error = SetEntriesInAclW(1, &access, dacl, &granted);
    return *error == ERROR_SUCCESS ? granted : nullptr;
}

bool is_in_folder(const wchar_t* path, const wchar_t* folder) {
    size_t length = wcslen(folder);
    while (length > 0 && folder[length - 1] == L'\\')
        length--;
    if (_wcsnicmp(path, folder, length) != 0) return false;
    const wchar_t* rest = path + length;
    return *rest == 0 || *rest == L'\\';
}

void grant_own_files_rights(const wchar_t* account, PSID sid) {
    wchar_t working[PATH_CAPACITY];
    copy_text(working, PATH_CAPACITY, settings.working_dir);
    // resolve_path keeps a trailing backslash; a root keeps its own.
    size_t length = wcslen(working);
    if (length > 3 && working[length - 1] == L'\\') working[length - 1] = 0;
    // An account that may write where the programs lie could change, or put
    // a DLL beside, what administrators run.
    if (is_in_folder(program_paths.program_folder, working)) {
        console_print(L"%ls gets no rights in %ls: the programs lie there, and whoever may write "
                      L"there can change what administrators run. Set working_dir to a folder "
                      L"of its own and run set-user again.",
                      account, working);
        return;
    }
    grant_and_report(account, working, sid);

    // The log's folder is not granted: by default it is the program folder.
    if (!is_in_folder(settings.log_file, working))
        console_print(L"%ls may not be able to write the log %ls: set log_file to a file in %ls.",
                      account, settings.log_file, working);
}
