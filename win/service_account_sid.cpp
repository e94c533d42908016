#include "win/service_account_sid.h"

#include <wchar.h>

#include "win/settings.h"

namespace {

constexpr DWORD DOMAIN_NAME_CAPACITY = 256;

} // namespace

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
        config->lpServiceStartName && config->lpServiceStartName[0] &&
        _wcsicmp(config->lpServiceStartName, L"LocalSystem") != 0) {
        const wchar_t* name = config->lpServiceStartName;
        if (name[0] == L'.' && name[1] == L'\\') name += 2;
        DWORD sid_size = SECURITY_MAX_SID_SIZE;
        wchar_t domain[DOMAIN_NAME_CAPACITY];
        DWORD domain_size = DOMAIN_NAME_CAPACITY;
        SID_NAME_USE use;
        found = LookupAccountNameW(nullptr, name, sid, &sid_size, domain, &domain_size, &use);
    }
    if (service) CloseServiceHandle(service);
    CloseServiceHandle(manager);
    return found;
}
