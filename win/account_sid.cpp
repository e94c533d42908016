#include "win/account_sid.h"

#include <bcrypt.h>
#include <wchar.h>

namespace {

constexpr size_t NAME_CAPACITY = 256;
constexpr DWORD SHA1_BYTES = 20; // five sub-authorities after the 80

bool well_known(WELL_KNOWN_SID_TYPE type, BYTE* sid) {
    DWORD size = SECURITY_MAX_SID_SIZE;
    return CreateWellKnownSid(type, nullptr, sid, &size) != FALSE;
}

// The service manager hashes the UTF-16 of the name in upper case; its
// little-endian 32-bit words are the sub-authorities.
bool virtual_account_sid(const wchar_t* service_name, BYTE* sid) {
    size_t length = wcslen(service_name);
    wchar_t upper[NAME_CAPACITY];
    if (length == 0 || length >= NAME_CAPACITY) {
        SetLastError(ERROR_INVALID_NAME);
        return false;
    }
    wmemcpy(upper, service_name, length);
    CharUpperBuffW(upper, static_cast<DWORD>(length));
    BYTE digest[SHA1_BYTES];
    BCRYPT_ALG_HANDLE provider = nullptr;
    BCRYPT_HASH_HANDLE hash = nullptr;
    bool hashed =
        BCRYPT_SUCCESS(BCryptOpenAlgorithmProvider(&provider, BCRYPT_SHA1_ALGORITHM, nullptr, 0)) &&
        BCRYPT_SUCCESS(BCryptCreateHash(provider, &hash, nullptr, 0, nullptr, 0, 0)) &&
        BCRYPT_SUCCESS(BCryptHashData(hash, reinterpret_cast<PUCHAR>(upper),
                                      static_cast<ULONG>(length * sizeof(wchar_t)), 0)) &&
        BCRYPT_SUCCESS(BCryptFinishHash(hash, digest, SHA1_BYTES, 0));
    if (hash) BCryptDestroyHash(hash);
    if (provider) BCryptCloseAlgorithmProvider(provider, 0);
    if (!hashed) {
        SetLastError(ERROR_GEN_FAILURE);
        return false;
    }
    SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
    if (!InitializeSid(sid, &nt, 6)) return false;
    *GetSidSubAuthority(sid, 0) = SECURITY_SERVICE_ID_BASE_RID;
    for (DWORD i = 0; i < 5; i++) {
        const BYTE* word = digest + 4 * i;
        *GetSidSubAuthority(sid, i + 1) = static_cast<DWORD>(word[0]) | (DWORD)word[1] << 8 |
                                          (DWORD)word[2] << 16 | (DWORD)word[3] << 24;
    }
    return true;
}

} // namespace

bool account_sid(const wchar_t* account, AccountKind kind, BYTE* sid) {
    switch (kind) {
    case AccountKind::local_service:
        return well_known(WinLocalServiceSid, sid);
    case AccountKind::network_service:
        return well_known(WinNetworkServiceSid, sid);
    case AccountKind::virtual_account:
        return virtual_account_sid(wcschr(account, L'\\') + 1, sid);
    case AccountKind::password:
    case AccountKind::managed:
        break;
    }
    if (_wcsicmp(account, L"LocalSystem") == 0) return well_known(WinLocalSystemSid, sid);
    DWORD sid_size = SECURITY_MAX_SID_SIZE;
    wchar_t domain[NAME_CAPACITY];
    DWORD domain_size = NAME_CAPACITY;
    SID_NAME_USE use;
    return LookupAccountNameW(nullptr, account_lookup_name(account), sid, &sid_size, domain,
                              &domain_size, &use) != FALSE;
}
