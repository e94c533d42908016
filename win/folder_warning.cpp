#include "win/folder_warning.h"

#include <windows.h>
#include <aclapi.h>
#include <sddl.h>
#include <wchar.h>

#include "common/own_java_names.h"
#include "win/console.h"
#include "win/entry.h"
#include "win/folder_writers.h"
#include "win/settings.h"
#include "win_base/paths.h"
#include "win_base/text.h"

namespace {

constexpr size_t ACCOUNT_NAME_CAPACITY = 256;
constexpr size_t WRITERS_TEXT_CAPACITY = 1024;
constexpr DWORD SID_CAPACITY = SECURITY_MAX_SID_SIZE;

// The SID of the account the service runs as, into `sid`; false when it is
// LocalSystem (trusted anyway) or cannot be had.
bool service_account_sid(BYTE* sid) {
    SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT);
    if (!manager) return false;
    SC_HANDLE service = OpenServiceW(manager, settings.service_name, SERVICE_QUERY_CONFIG);
    bool found = false;
    static BYTE config_bytes[8192];
    QUERY_SERVICE_CONFIGW* config = reinterpret_cast<QUERY_SERVICE_CONFIGW*>(config_bytes);
    DWORD needed = 0;
    if (service && QueryServiceConfigW(service, config, sizeof config_bytes, &needed) &&
        config->lpServiceStartName && config->lpServiceStartName[0] &&
        _wcsicmp(config->lpServiceStartName, L"LocalSystem") != 0) {
        const wchar_t* name = config->lpServiceStartName;
        if (name[0] == L'.' && name[1] == L'\\') name += 2;
        DWORD sid_size = SID_CAPACITY;
        wchar_t domain[ACCOUNT_NAME_CAPACITY];
        DWORD domain_size = ACCOUNT_NAME_CAPACITY;
        SID_NAME_USE use;
        found = LookupAccountNameW(nullptr, name, sid, &sid_size, domain, &domain_size, &use);
    }
    if (service) CloseServiceHandle(service);
    CloseServiceHandle(manager);
    return found;
}

// "DOMAIN\name", or the SID's text when it has no name here.
void append_account_name(wchar_t* text, size_t capacity, PSID sid) {
    wchar_t name[ACCOUNT_NAME_CAPACITY];
    wchar_t domain[ACCOUNT_NAME_CAPACITY];
    DWORD name_size = ACCOUNT_NAME_CAPACITY;
    DWORD domain_size = ACCOUNT_NAME_CAPACITY;
    SID_NAME_USE use;
    if (LookupAccountSidW(nullptr, sid, name, &name_size, domain, &domain_size, &use)) {
        if (domain[0]) {
            append_text(text, capacity, domain);
            append_text(text, capacity, L"\\");
        }
        append_text(text, capacity, name);
        return;
    }
    wchar_t* sid_text = nullptr;
    if (ConvertSidToStringSidW(sid, &sid_text)) {
        append_text(text, capacity, sid_text);
        LocalFree(sid_text);
    } else {
        append_text(text, capacity, L"an unknown account");
    }
}

void warn_about(const wchar_t* folder, PSID service_account) {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetNamedSecurityInfoW(folder, SE_FILE_OBJECT,
                              OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, nullptr,
                              nullptr, nullptr, nullptr, &descriptor) != ERROR_SUCCESS)
        return; // nothing to judge by; the folder may not be readable to this user
    FolderWriters writers = other_folder_writers(descriptor, service_account);
    if (writers.count > 0) {
        wchar_t names[WRITERS_TEXT_CAPACITY] = L"";
        for (int i = 0; i < writers.count; i++) {
            if (i > 0) append_text(names, WRITERS_TEXT_CAPACITY, L", ");
            append_account_name(names, WRITERS_TEXT_CAPACITY, writers.sids[i]);
        }
        console_print(L"Warning: %ls can be changed by %ls. The service runs Java and the jar "
                      L"from there with its own rights: only administrators should be able to "
                      L"write there.",
                      folder, names);
    }
    LocalFree(descriptor);
}

} // namespace

void warn_about_writable_folders() {
    BYTE sid[SID_CAPACITY];
    PSID account = service_account_sid(sid) ? sid : nullptr;
    constexpr int FOLDER_COUNT = 3;
    static wchar_t folders[FOLDER_COUNT][PATH_CAPACITY];
    copy_text(folders[0], PATH_CAPACITY, program_paths.program_folder);
    copy_text(folders[1], PATH_CAPACITY, settings.working_dir);
    resolve_path(settings.working_dir, OWN_JAVA_FOLDER_WIDE.text, folders[2]);
    for (int i = 0; i < FOLDER_COUNT; i++) {
        // resolve_path keeps a trailing backslash; a root keeps its own.
        size_t length = wcslen(folders[i]);
        if (length > 3 && folders[i][length - 1] == L'\\') folders[i][length - 1] = 0;
        bool seen = false;
        for (int k = 0; k < i; k++)
            seen = seen || _wcsicmp(folders[k], folders[i]) == 0;
        if (!seen && is_existing_folder(folders[i])) warn_about(folders[i], account);
    }
}
