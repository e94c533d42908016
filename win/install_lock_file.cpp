#include "win/install_lock_file.h"

#include <aclapi.h>
#include <wchar.h>

#include "win/checked_file.h"
#include "win/lock_security.h"
#include "win/log.h"
#include "win/launcher_accounts.h"
#include "win_base/error_text.h"
#include "win_base/paths.h"
#include "win_base/text.h"

namespace {

// Final paths of a long-path aware program can be longer than PATH_CAPACITY.
constexpr DWORD FINAL_PATH_CAPACITY = 32768;
constexpr DWORD SHARE_ALL = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
constexpr DWORD OPEN_FLAGS = FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT;
// LockFileEx needs one of the two data rights. Another program's handle that
// does not share reading may still share writing, so the second is tried when
// the first meets a sharing violation.
constexpr DWORD DATA_RIGHTS[] = {FILE_READ_DATA, FILE_WRITE_DATA};
constexpr DWORD OTHER_RIGHTS = FILE_READ_ATTRIBUTES | SYNCHRONIZE;
// To give the file its descriptor. An account that may change the folder but
// not the descriptor of a lock made before it had its own (an older launcher's,
// with the folder's inherited list) still takes the lock without them.
constexpr DWORD PROTECT_RIGHTS = READ_CONTROL | WRITE_DAC;

struct LockOpen {
    HANDLE handle; // the checked, locked file; null otherwise
    bool busy;     // another start holds the lock
    DWORD error;
    const wchar_t* reason;
};

LockOpen refused(DWORD error, const wchar_t* reason) {
    return {nullptr, false, error, reason ? reason : system_error_text(error)};
}

// One caller at a time (the thread that prepares Java), and too large for its stack.
wchar_t folder_final[FINAL_PATH_CAPACITY];
wchar_t file_final[FINAL_PATH_CAPACITY];

bool final_path(HANDLE handle, wchar_t* out, DWORD* error) {
    DWORD length = GetFinalPathNameByHandleW(handle, out, FINAL_PATH_CAPACITY,
                                             FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    *error = length == 0                     ? GetLastError()
             : length >= FINAL_PATH_CAPACITY ? ERROR_BUFFER_OVERFLOW
                                             : 0;
    return *error == 0;
}

// The lock's descriptor for the folder open at `folder`; null when it cannot
// be made (the last error says why).
PSECURITY_DESCRIPTOR lock_security_for(HANDLE folder) {
    static BYTE service_account[SECURITY_MAX_SID_SIZE];
    static BYTE this_user[SECURITY_MAX_SID_SIZE];
    LockAccounts accounts = {};
    PSECURITY_DESCRIPTOR owner_descriptor = nullptr;
    DWORD status =
        GetSecurityInfo(folder, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &accounts.folder_owner,
                        nullptr, nullptr, nullptr, &owner_descriptor);
    if (status != ERROR_SUCCESS) accounts.folder_owner = nullptr;
    if (service_account_sid(service_account)) accounts.service_account = service_account;
    if (process_user_sid(this_user)) accounts.this_user = this_user;
    PSECURITY_DESCRIPTOR descriptor = make_lock_security(accounts);
    DWORD error = GetLastError();
    if (owner_descriptor) LocalFree(owner_descriptor);
    SetLastError(error);
    return descriptor;
}

// Opens the existing file, or makes it new with `security`. Two rounds: a
// file made by someone else between the open and the creation is opened
// like any other. A dangling link is neither opened nor made through.
HANDLE open_or_make(const wchar_t* path, DWORD access, SECURITY_ATTRIBUTES* security, bool* created,
                    DWORD* error) {
    *created = false;
    *error = ERROR_FILE_NOT_FOUND;
    for (int round = 0; round < 2; round++) {
        HANDLE handle =
            CreateFileW(path, access, SHARE_ALL, nullptr, OPEN_EXISTING, OPEN_FLAGS, nullptr);
        if (handle != INVALID_HANDLE_VALUE) return handle;
        *error = GetLastError();
        if (*error != ERROR_FILE_NOT_FOUND) return nullptr;
        // DELETE access, so that a new file that fails the check can be taken back.
        handle = CreateFileW(path, access | DELETE, SHARE_ALL, security, CREATE_NEW, OPEN_FLAGS,
                             nullptr);
        if (handle != INVALID_HANDLE_VALUE) {
            *created = true;
            return handle;
        }
        *error = GetLastError();
        if (*error != ERROR_FILE_EXISTS) return nullptr;
    }
    return nullptr;
}

// Why the open file is not the lock; null when it is.
const wchar_t* check_lock_file(HANDLE handle, const wchar_t* name, DWORD* error) {
    *error = 0;
    BY_HANDLE_FILE_INFORMATION information = {};
    if (!GetFileInformationByHandle(handle, &information)) {
        *error = GetLastError();
        return system_error_text(*error);
    }
    if (information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
        return L"it is a link or another reparse point";
    if (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return L"it is not a file";
    if (information.nNumberOfLinks > 1) return L"it has more than one name (a hard link)";
    if (!final_path(handle, file_final, error)) return system_error_text(*error);
    if (!is_named_in_folder(folder_final, name, file_final)) return L"it is reached through a link";
    return nullptr;
}

// Gives a lock made before it had its own descriptor (or changed since) the
// protected one; a failure is logged, since the lock still works.
void protect(HANDLE handle, bool may_protect, const wchar_t* path, PSECURITY_DESCRIPTOR security) {
    BOOL present = FALSE;
    BOOL defaulted = FALSE;
    PACL dacl = nullptr;
    DWORD status = ERROR_ACCESS_DENIED;
    if (may_protect && GetSecurityDescriptorDacl(security, &present, &dacl, &defaulted) && present)
        status = SetSecurityInfo(handle, SE_FILE_OBJECT,
                                 DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
                                 nullptr, nullptr, dacl, nullptr);
    if (status != ERROR_SUCCESS)
        log_line(L"Can't keep other users from locking %ls: %ls", path, system_error_text(status));
}

LockOpen open_locked(const wchar_t* path) {
    // The folder as it is, whatever links lead to it: the file must lie in it.
    wchar_t folder_path[PATH_CAPACITY];
    copy_text(folder_path, PATH_CAPACITY, path);
    wchar_t* last = wcsrchr(folder_path, L'\\');
    if (last == nullptr) return refused(ERROR_BAD_PATHNAME, nullptr);
    const wchar_t* name = path + (last - folder_path) + 1;
    last[last > folder_path && last[-1] == L':' ? 1 : 0] = L'\0'; // a drive's root keeps its "\"
    HANDLE folder = CreateFileW(folder_path, FILE_READ_ATTRIBUTES | READ_CONTROL, SHARE_ALL,
                                nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (folder == INVALID_HANDLE_VALUE) return refused(GetLastError(), nullptr);
    DWORD error = 0;
    PSECURITY_DESCRIPTOR security = nullptr;
    if (!final_path(folder, folder_final, &error) ||
        (security = lock_security_for(folder)) == nullptr) {
        if (error == 0) error = GetLastError();
        CloseHandle(folder);
        return refused(error, nullptr);
    }

    SECURITY_ATTRIBUTES attributes = {sizeof attributes, security, FALSE};
    HANDLE handle = nullptr;
    bool created = false;
    DWORD protect_rights = PROTECT_RIGHTS;
    for (DWORD data : DATA_RIGHTS) {
        handle =
            open_or_make(path, data | OTHER_RIGHTS | protect_rights, &attributes, &created, &error);
        if (handle == nullptr && error == ERROR_ACCESS_DENIED) {
            protect_rights = 0;
            handle = open_or_make(path, data | OTHER_RIGHTS, &attributes, &created, &error);
        }
        if (handle != nullptr || error != ERROR_SHARING_VIOLATION) break;
    }
    LockOpen result = {};
    if (handle == nullptr) {
        // Every start opens the lock sharing everything, so this is another
        // program's handle; it must not hold the start.
        result = refused(error, error == ERROR_SHARING_VIOLATION
                                    ? L"another program has it open and shares it with no one"
                                    : nullptr);
    } else if (const wchar_t* reason = check_lock_file(handle, name, &error)) {
        if (created) delete_through_handle(handle);
        CloseHandle(handle);
        result = refused(error, reason);
    } else {
        OVERLAPPED whole = {};
        if (LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0,
                       &whole)) {
            // The holder protects it: a waiter looks again every half second
            // and would rewrite (or fail to rewrite, and log) the same rights.
            if (!created) protect(handle, protect_rights != 0, path, security);
            result = {handle, false, 0, L""};
        } else {
            error = GetLastError();
            CloseHandle(handle);
            result = error == ERROR_LOCK_VIOLATION ? LockOpen{nullptr, true, error, L""}
                                                   : refused(error, nullptr);
        }
    }
    LocalFree(security);
    CloseHandle(folder);
    return result;
}

} // namespace

HANDLE open_install_lock(const wchar_t* path, bool* busy, DWORD* error, const wchar_t** reason) {
    LockOpen lock = open_locked(path);
    *busy = lock.busy;
    *error = lock.error;
    *reason = lock.reason;
    return lock.handle;
}

bool is_named_in_folder(const wchar_t* folder_final, const wchar_t* name,
                        const wchar_t* file_final) {
    static wchar_t expected[FINAL_PATH_CAPACITY];
    copy_text(expected, FINAL_PATH_CAPACITY, folder_final);
    size_t length = wcslen(expected);
    if (length == 0) return false;
    if (expected[length - 1] != L'\\') append_text(expected, FINAL_PATH_CAPACITY, L"\\");
    if (wcslen(expected) + wcslen(name) >= FINAL_PATH_CAPACITY - 1) return false;
    append_text(expected, FINAL_PATH_CAPACITY, name);
    return is_same_path(expected, file_final);
}
