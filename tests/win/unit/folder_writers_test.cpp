// Who else may change a folder, decided from security descriptors written as
// SDDL, the way folders on a real system are set.
#include <gtest/gtest.h>

#include <windows.h>
#include <sddl.h>

#include <string>
#include <vector>

#include "win/folder_writers.h"

namespace {

std::wstring sid_text(PSID sid) {
    wchar_t* text = nullptr;
    if (!ConvertSidToStringSidW(sid, &text)) return L"?";
    std::wstring result = text;
    LocalFree(text);
    return result;
}

std::vector<std::wstring> writers_of(const std::wstring& sddl, const wchar_t* service_account) {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1,
                                                              &descriptor, nullptr))
        return {L"no descriptor: error " + std::to_wstring(GetLastError())};
    PSID account = nullptr;
    if (service_account) {
        EXPECT_TRUE(ConvertStringSidToSidW(service_account, &account));
    }
    FolderWriters writers = other_folder_writers(descriptor, account);
    std::vector<std::wstring> sids;
    for (int i = 0; i < writers.count; i++)
        sids.push_back(sid_text(writers.sids[i]));
    if (account) LocalFree(account);
    LocalFree(descriptor);
    return sids;
}

TEST(FolderWriters, OnlyOthersWithWriteAppendOrDeleteRightsAreNamed) {
    const wchar_t* bob = L"S-1-5-21-1-2-3-1001";
    const wchar_t* service = L"S-1-5-21-1-2-3-1002";
    struct Case {
        const char* what;
        std::wstring sddl;
        const wchar_t* service_account;
        std::vector<std::wstring> writers;
    };
    const Case cases[] = {
        {"Program Files: administrators, SYSTEM and TrustedInstaller write, users read",
         L"O:S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464"
         L"D:PAI(A;;FA;;;S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464)"
         L"(A;OICIIO;GA;;;CO)(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;BU)",
         nullptr,
         {}},
        {"a folder made under C:\\: authenticated users add folders and modify what is made",
         L"O:BAD:AI(A;OICIID;FA;;;BA)(A;OICIID;FA;;;SY)(A;OICIID;0x1200a9;;;BU)"
         L"(A;CIID;LC;;;AU)(A;OICIIOID;SDGXGWGR;;;AU)",
         nullptr,
         {L"S-1-5-11"}},
        {"users may write files", L"O:BAD:(A;;FA;;;BA)(A;;0x2;;;BU)", nullptr, {L"S-1-5-32-545"}},
        {"everyone may delete", L"O:BAD:(A;;SD;;;WD)", nullptr, {L"S-1-1-0"}},
        {"interactive users may delete children", L"O:BAD:(A;;0x40;;;IU)", nullptr, {L"S-1-5-4"}},
        {"users may change the permissions", L"O:BAD:(A;;WD;;;BU)", nullptr, {L"S-1-5-32-545"}},
        {"users may take the folder over", L"O:BAD:(A;;WO;;;BU)", nullptr, {L"S-1-5-32-545"}},
        {"generic write", L"O:BAD:(A;;GW;;;AU)", nullptr, {L"S-1-5-11"}},
        {"generic all", L"O:BAD:(A;;GA;;;BU)", nullptr, {L"S-1-5-32-545"}},
        {"read, execute and write attributes are no write",
         L"O:BAD:(A;;0x1201a9;;;BU)",
         nullptr,
         {}},
        {"the owner may write",
         std::wstring(L"O:") + bob + L"D:(A;;FA;;;" + bob + L")",
         nullptr,
         {}},
        {"another account may write",
         std::wstring(L"O:BAD:(A;;FA;;;") + bob + L")",
         nullptr,
         {bob}},
        {"the service's account may write",
         std::wstring(L"O:BAD:(A;;FA;;;") + service + L")",
         service,
         {}},
        {"a deny before the allow refuses the write",
         L"O:BAD:(D;;0x116;;;BU)(A;;0x1201bf;;;BU)",
         nullptr,
         {}},
        {"a deny of generic write refuses it", L"O:BAD:(D;;GW;;;BU)(A;;0x6;;;BU)", nullptr, {}},
        {"a deny of some rights leaves the others",
         L"O:BAD:(D;;0x2;;;BU)(A;;0x6;;;BU)",
         nullptr,
         {L"S-1-5-32-545"}},
        {"a deny after the allow comes too late",
         L"O:BAD:(A;;0x6;;;BU)(D;;0x6;;;BU)",
         nullptr,
         {L"S-1-5-32-545"}},
        {"a deny of another account does not count",
         L"O:BAD:(D;;0x6;;;AU)(A;;0x6;;;BU)",
         nullptr,
         {L"S-1-5-32-545"}},
        {"each account once, in order",
         L"O:BAD:(A;;0x2;;;BU)(A;;0x4;;;WD)(A;CI;0x4;;;BU)",
         nullptr,
         {L"S-1-5-32-545", L"S-1-1-0"}},
        {"no DACL lets everyone do everything", L"O:BA", nullptr, {L"S-1-1-0"}},
        {"an empty DACL lets nobody in", L"O:BAD:", nullptr, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.writers, writers_of(c.sddl, c.service_account));
    }
}

// SDDL's NO_ACCESS_CONTROL gives Wine an empty DACL, not a null one.
TEST(FolderWriters, ANullDaclLetsEveryoneWrite) {
    SECURITY_DESCRIPTOR descriptor;
    ASSERT_TRUE(InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION));
    ASSERT_TRUE(SetSecurityDescriptorDacl(&descriptor, TRUE, nullptr, FALSE));
    FolderWriters writers = other_folder_writers(&descriptor, nullptr);
    ASSERT_EQ(1, writers.count);
    EXPECT_EQ(L"S-1-1-0", sid_text(writers.sids[0]));
}

} // namespace
