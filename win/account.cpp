#include "win/account.h"

#include <windows.h>
#include <ntsecapi.h>
#include <wchar.h>

#include "win/account_names.h"
#include "win/checked_file.h"
#include "win/console.h"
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

} // namespace

// Reads the password file into `password` and deletes the file at once, both
// through one checked handle. Every buffer that held the password is cleared
// before it is released.
bool read_password_file(const wchar_t* path, wchar_t* password) {
    // The elevated copy deletes this file: another process of the user may
    // have made the path lead elsewhere, so the handle is checked, and
    // nobody may write or rename the file while it is read.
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
    char bytes[PASSWORD_FILE_BYTES];
    DWORD read = 0;
    BOOL was_read = ReadFile(file.handle, bytes, PASSWORD_FILE_BYTES - 1, &read, nullptr);
    DWORD read_error = GetLastError();
    // A read-only file is deleted all the same; one that stays holds the
    // password in the clear, so the user is told where it is.
    if (!delete_even_read_only(file.handle)) {
        const wchar_t* reason = system_error_text(GetLastError());
        console_print(L"Can't delete the password file %ls: %ls%ls Remove it yourself.", path,
                      reason, sentence_stop(reason));
    }
    CloseHandle(file.handle);
    if (!was_read) {
        SecureZeroMemory(bytes, sizeof bytes);
        console_print(L"Can't read the password file %ls: %ls", path,
                      system_error_text(read_error));
        return false;
    }

    // Every byte can become one UTF-16 unit; the password keeps the first 511.
    wchar_t whole[PASSWORD_FILE_BYTES];
    int units = MultiByteToWideChar(CP_UTF8, 0, bytes, static_cast<int>(read), whole,
                                    PASSWORD_FILE_BYTES - 1);
    SecureZeroMemory(bytes, sizeof bytes);
    if (units < 0) units = 0;
    if (units > static_cast<int>(PASSWORD_CAPACITY) - 1) units = PASSWORD_CAPACITY - 1;
    CopyMemory(password, whole, units * sizeof(wchar_t));
    password[units] = L'\0';
    SecureZeroMemory(whole, sizeof whole);
    strip_line_end(password);
    return true;
}

static void grant_service_logon_right(const wchar_t* account) {
    const wchar_t* name = account_lookup_name(account);
    BYTE sid[68];
    DWORD sid_size = sizeof sid;
    wchar_t domain[256];
    DWORD domain_size = 256;
    SID_NAME_USE use;
    if (!LookupAccountNameW(nullptr, name, sid, &sid_size, domain, &domain_size, &use)) {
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

int set_service_account(const wchar_t* typed_account, const wchar_t* password_file) {
    wchar_t password[PASSWORD_CAPACITY];
    if (!read_password_file(password_file, password)) return 1;

    wchar_t account[ACCOUNT_CAPACITY];
    service_account_name(typed_account, account);
    int result = 1;
    OpenedService opened = open_service(SERVICE_CHANGE_CONFIG);
    if (opened.service != nullptr) {
        if (ChangeServiceConfigW(opened.service, SERVICE_NO_CHANGE, SERVICE_NO_CHANGE,
                                 SERVICE_NO_CHANGE, nullptr, nullptr, nullptr, nullptr, account,
                                 password, nullptr)) {
            SecureZeroMemory(password, sizeof password);
            console_print(L"%ls now runs as %ls.", settings.service_name, account);
            result = 0;
            grant_service_logon_right(account);
        } else {
            console_print(L"Can't set the account for %ls: %ls", settings.service_name,
                          system_error_text(GetLastError()));
        }
        close_service(&opened);
    }
    SecureZeroMemory(password, sizeof password);
    return result;
}
