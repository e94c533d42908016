#include "win/launcher_accounts.h"

#include "win/account_names.h"
#include "win/account_sid.h"
#include "win/settings.h"

bool service_account_sid(BYTE* sid) {
    if (settings.service_name[0] == L'\0') return false;
    SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT);
    if (!manager) return false;
    SC_HANDLE service = OpenServiceW(manager, settings.service_name, SERVICE_QUERY_CONFIG);
    bool found = false;
    // The largest answer QueryServiceConfigW gives is 8 KiB.
    static BYTE config_bytes[8192];
    QUERY_SERVICE_CONFIGW* config = reinterpret_cast<QUERY_SERVICE_CONFIGW*>(config_bytes);
    DWORD needed = 0;
    if (service && QueryServiceConfigW(service, config, sizeof config_bytes, &needed) &&
        config->lpServiceStartName && config->lpServiceStartName[0]) {
        const wchar_t* name = config->lpServiceStartName;
        found = account_sid(name, service_account_kind(name), sid);
    }
    if (service) CloseServiceHandle(service);
    CloseServiceHandle(manager);
    return found;
}

bool process_user_sid(BYTE* sid) {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return false;
    BYTE user_bytes[sizeof(TOKEN_USER) + SECURITY_MAX_SID_SIZE];
    DWORD size = 0;
    bool found =
        GetTokenInformation(token, TokenUser, user_bytes, sizeof user_bytes, &size) &&
        CopySid(SECURITY_MAX_SID_SIZE, sid, reinterpret_cast<TOKEN_USER*>(user_bytes)->User.Sid);
    CloseHandle(token);
    return found;
}
