#include "win/account.h"

#include <windows.h>
#include <ntsecapi.h>
#include <wchar.h>

#include "win/account_file_rights.h"
#include "win/account_names.h"
#include "win/account_sid.h"
#include "win/checked_file.h"
#include "win/console.h"
#include "win/entry.h"
#include "win/service_commands.h"
#include "win/settings.h"
#include "win_base/error_text.h"
#include "win_base/text.h"

namespace {

// A path that cannot be opened may be the password itself, typed where the
// file's name belongs; it must reach neither the screen nor a result file. A
// bare word is therefore never shown, and of a path with a folder only the
// part after its last separator (the folder may be mistyped, the name is
// what the user needs to see).
void print_unopened_password_file(const wchar_t* path, DWORD error) {
    const wchar_t* separator = wcsrchr(path, L'\\');
    const wchar_t* slash = wcsrchr(path, L'/');
    if (!separator || (slash && slash > separator)) separator = slash;
    if (separator && separator[1]) {
        console_print(L"Can't read the password file ...\\%ls: %ls", separator + 1,
                      system_error_text(error));
        return;
    }
    console_print(L"Can't read the password file (a name of %lu characters, not shown in case it "
                  L"is the password): %ls",
                  static_cast<unsigned long>(wcslen(path)), system_error_text(error));
}

// Whether the open file is the settings file, by volume and file index: a
// path compared by name could reach it under another spelling.
bool is_settings_file(HANDLE file) {
    HANDLE settings_file = CreateFileW(program_paths.settings_path, FILE_READ_ATTRIBUTES,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                       nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (settings_file == INVALID_HANDLE_VALUE) return false;
    BY_HANDLE_FILE_INFORMATION a = {};
    BY_HANDLE_FILE_INFORMATION b = {};
    bool same = GetFileInformationByHandle(file, &a) &&
                GetFileInformationByHandle(settings_file, &b) &&
                a.dwVolumeSerialNumber == b.dwVolumeSerialNumber &&
                a.nFileIndexHigh == b.nFileIndexHigh && a.nFileIndexLow == b.nFileIndexLow;
    CloseHandle(settings_file);
    return same;
}

// Reads the whole file through `file`, which no one can write meanwhile (it
// was opened sharing read only). False when it is larger than `capacity`.
bool read_whole(HANDLE file, char* bytes, DWORD capacity, DWORD* count, DWORD* error) {
    *count = 0;
    *error = 0;
    for (;;) {
        DWORD read = 0;
        DWORD room = capacity - *count;
        if (!ReadFile(file, bytes + *count, room, &read, nullptr)) {
            *error = GetLastError();
            return false;
        }
        if (read == 0) return true;
        *count += read;
        if (*count == capacity) {
            // One byte more than the limit was asked for: it is too large.
            return true;
        }
    }
}

bool refuse_password_file(const wchar_t* path, const wchar_t* reason, HANDLE file) {
    console_print(L"Can't use the password file %ls: %ls", path, reason);
    CloseHandle(file);
    return false;
}

void grant_service_logon_right(const wchar_t* account) {
    BYTE sid[SECURITY_MAX_SID_SIZE];
    if (!account_sid(account, AccountKind::password, sid)) {
        console_print(L"Can't look up %ls to grant it \"Log on as a service\": %ls", account,
                      system_error_text(GetLastError()));
        return;
    }
    LSA_OBJECT_ATTRIBUTES attributes = {};
    LSA_HANDLE policy = nullptr;
    if (LsaOpenPolicy(nullptr, &attributes, POLICY_CREATE_ACCOUNT | POLICY_LOOKUP_NAMES, &policy) !=
        0) {
        console_print(L"Can't open the local security policy to grant \"Log on as a service\".");
        return;
    }
    wchar_t right_name[] = L"SeServiceLogonRight";
    LSA_UNICODE_STRING right = {};
    right.Buffer = right_name;
    right.Length = static_cast<USHORT>(wcslen(right_name) * sizeof(wchar_t));
    right.MaximumLength = static_cast<USHORT>(sizeof right_name);
    NTSTATUS status = LsaAddAccountRights(policy, sid, &right, 1);
    if (status == 0) {
        console_print(L"Granted %ls \"Log on as a service\".", account);
    } else {
        console_print(L"Can't grant %ls \"Log on as a service\": %ls", account,
                      system_error_text(LsaNtStatusToWinError(status)));
    }
    LsaClose(policy);
}

// What the account may need after the service manager took it. The service
// manager gives the virtual and built-in accounts the logon right itself; a
// managed account needs it like any other.
void complete_account(const wchar_t* account, AccountKind kind) {
    if (kind == AccountKind::password || kind == AccountKind::managed)
        grant_service_logon_right(account);
    if (kind == AccountKind::password) return;
    BYTE sid[SECURITY_MAX_SID_SIZE];
    if (!account_sid(account, kind, sid)) {
        const wchar_t* text = system_error_text(GetLastError());
        console_print(L"Can't look up %ls to let it change the files in %ls: %ls%ls Grant it "
                      L"yourself: icacls \"%ls\" /grant \"%ls:(OI)(CI)M\"",
                      account, settings.working_dir, text, sentence_stop(text),
                      settings.working_dir, account);
        return;
    }
    grant_own_files_rights(account, sid);
}

// Refuses what cannot be meant before anything is touched; true when the
// account and the file (or its absence) go together.
bool account_fits(const wchar_t* account, AccountKind kind, const wchar_t* password_file) {
    if (kind == AccountKind::password) {
        if (password_file) return true;
        console_print(L"%ls needs its password in a file: set-user %ls <password file>", account,
                      account);
        return false;
    }
    if (password_file) {
        console_print(L"%ls has no password to give: set-user takes no password file for it. "
                      L"The file is left as it is.",
                      account);
        return false;
    }
    const wchar_t* name = wcschr(account, L'\\') + 1;
    if (kind == AccountKind::virtual_account && _wcsicmp(name, settings.service_name) != 0) {
        console_print(L"%ls is the virtual account of another service; %ls can run as NT "
                      L"SERVICE\\%ls.",
                      account, settings.service_name, settings.service_name);
        return false;
    }
    return true;
}

} // namespace

bool account_needs_no_password(const wchar_t* typed) {
    wchar_t account[ACCOUNT_CAPACITY];
    service_account_name(typed, account);
    return service_account_kind(account) != AccountKind::password;
}

bool read_password_file(const wchar_t* path, wchar_t* password) {
    // The elevated copy deletes this file: another process of the user may
    // have made the path lead elsewhere, so the handle is checked, and
    // nobody may write or rename the file while it is read. What is judged,
    // read and deleted is the one file behind this handle.
    CheckedFile file = open_checked_file(path, GENERIC_READ | DELETE | FILE_WRITE_ATTRIBUTES,
                                         FILE_SHARE_READ, false);
    if (file.check == FileCheck::unopened) {
        print_unopened_password_file(path, file.error);
        return false;
    }
    if (file.check != FileCheck::usable) {
        console_print(L"Can't use the password file %ls: %ls", path, file_check_reason(file));
        return false;
    }
    if (is_settings_file(file.handle))
        return refuse_password_file(path, L"it is the launcher's settings file", file.handle);

    char bytes[PASSWORD_FILE_LIMIT + 1];
    DWORD count = 0;
    DWORD read_error = 0;
    if (!read_whole(file.handle, bytes, sizeof bytes, &count, &read_error)) {
        SecureZeroMemory(bytes, sizeof bytes);
        return refuse_password_file(path, system_error_text(read_error), file.handle);
    }
    const wchar_t* refusal = password_file_refusal(bytes, count);
    // Every byte can become one UTF-16 unit; a password that does not fit is
    // refused, never used cut.
    wchar_t whole[PASSWORD_FILE_LIMIT + 1];
    int units = 0;
    if (!refusal && count > 0) {
        units = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bytes, static_cast<int>(count),
                                    whole, PASSWORD_FILE_LIMIT);
        if (units <= 0) refusal = L"it is not UTF-8 text";
    }
    SecureZeroMemory(bytes, sizeof bytes);
    if (units < 0) units = 0;
    whole[units] = L'\0';
    strip_line_end(whole);
    if (!refusal && wcslen(whole) > PASSWORD_CAPACITY - 1)
        refusal = L"it holds more than 511 characters, longer than any password";
    if (refusal) {
        SecureZeroMemory(whole, sizeof whole);
        return refuse_password_file(path, refusal, file.handle);
    }
    wcscpy(password, whole);
    SecureZeroMemory(whole, sizeof whole);

    // A read-only file is deleted all the same; one that stays holds the
    // password in the clear, so the user is told where it is.
    if (!delete_even_read_only(file.handle)) {
        const wchar_t* reason = system_error_text(GetLastError());
        console_print(L"Can't delete the password file %ls: %ls%ls Remove it yourself.", path,
                      reason, sentence_stop(reason));
    }
    CloseHandle(file.handle);
    return true;
}

int set_service_account(const wchar_t* typed_account, const wchar_t* password_file) {
    wchar_t account[ACCOUNT_CAPACITY];
    service_account_name(typed_account, account);
    AccountKind kind = service_account_kind(account);
    if (!account_fits(account, kind, password_file)) return 1;

    // The service first: a file is never read, let alone deleted, for a
    // command that cannot go on.
    OpenedService opened = open_service(SERVICE_CHANGE_CONFIG);
    if (opened.service == nullptr) return 1;
    wchar_t password[PASSWORD_CAPACITY] = L"";
    if (password_file && !read_password_file(password_file, password)) {
        close_service(&opened);
        return 1;
    }
    // Virtual and managed accounts take no password at all, the built-in
    // ones an empty one.
    const wchar_t* given = password;
    if (kind == AccountKind::virtual_account || kind == AccountKind::managed) given = nullptr;

    int result = 1;
    if (ChangeServiceConfigW(opened.service, SERVICE_NO_CHANGE, SERVICE_NO_CHANGE,
                             SERVICE_NO_CHANGE, nullptr, nullptr, nullptr, nullptr, account, given,
                             nullptr)) {
        SecureZeroMemory(password, sizeof password);
        console_print(L"%ls now runs as %ls.", settings.service_name, account);
        result = 0;
        complete_account(account, kind);
    } else {
        console_print(L"Can't set the account for %ls: %ls", settings.service_name,
                      system_error_text(GetLastError()));
    }
    close_service(&opened);
    SecureZeroMemory(password, sizeof password);
    return result;
}
