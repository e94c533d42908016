#include "win/lock_security.h"

#include <sddl.h>
#include <wchar.h>

#include "win_base/text.h"

namespace {

// "D:P" plus five entries of "(A;;FA;;;" + a SID's text of at most 184 units + ")".
constexpr size_t SID_TEXT_CAPACITY = 192;
constexpr size_t LOCK_SECURITY_TEXT_CAPACITY = 4 + 5 * (10 + SID_TEXT_CAPACITY);

bool append_entry(wchar_t* text, size_t capacity, const wchar_t* sid_text) {
    if (wcslen(sid_text) >= SID_TEXT_CAPACITY) return false; // never a cut SID
    wchar_t entry[10 + SID_TEXT_CAPACITY];
    print_text(entry, L"(A;;FA;;;%ls)", sid_text);
    if (wcsstr(text, entry) != nullptr) return true; // the owner is often Administrators
    if (wcslen(text) + wcslen(entry) >= capacity) return false;
    append_text(text, capacity, entry);
    return true;
}

} // namespace

bool lock_security_text(const LockAccounts& accounts, wchar_t* text, size_t capacity) {
    if (capacity == 0) return false;
    text[0] = L'\0';
    // Protected: nothing is inherited from the folder. SYSTEM and
    // Administrators by their SIDs, so that an owner that is one of them is
    // seen as already there.
    copy_text(text, capacity, L"D:P");
    bool fits =
        append_entry(text, capacity, L"S-1-5-18") && append_entry(text, capacity, L"S-1-5-32-544");
    const PSID extra[] = {accounts.folder_owner, accounts.service_account, accounts.this_user};
    for (PSID sid : extra) {
        if (!fits) break;
        if (sid == nullptr) continue;
        wchar_t* sid_text = nullptr;
        if (!ConvertSidToStringSidW(sid, &sid_text)) return false;
        fits = append_entry(text, capacity, sid_text);
        LocalFree(sid_text);
    }
    return fits;
}

PSECURITY_DESCRIPTOR make_lock_security(const LockAccounts& accounts) {
    wchar_t text[LOCK_SECURITY_TEXT_CAPACITY];
    if (!lock_security_text(accounts, text, LOCK_SECURITY_TEXT_CAPACITY)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return nullptr;
    }
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(text, SDDL_REVISION_1, &descriptor,
                                                              nullptr))
        return nullptr;
    return descriptor;
}
