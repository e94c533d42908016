// Who else may change a folder, decided from security descriptors written as
// SDDL, the way folders on a real system are set (Wine keeps none on files).
#include <gtest/gtest.h>

#include <windows.h>
#include <sddl.h>

#include <string>
#include <vector>

#include "win/account_file_rights.h"
#include "win/folder_writers.h"

namespace {

const std::wstring BOB = L"S-1-5-21-1-2-3-1001";
const std::wstring SERVICE = L"S-1-5-21-1-2-3-1002";
const std::wstring ADMIN = L"S-1-5-21-1-2-3-500"; // the administrator running the command

std::wstring sid_text(PSID sid) {
    wchar_t* text = nullptr;
    if (!ConvertSidToStringSidW(sid, &text)) return L"?";
    std::wstring result = text;
    LocalFree(text);
    return result;
}

// The writers of a descriptor, with the service's account and the running
// administrator trusted.
std::vector<std::wstring> writers_in(PSECURITY_DESCRIPTOR descriptor, FolderRole role,
                                     const std::vector<std::wstring>& trusted_texts) {
    std::vector<PSID> trusted;
    for (const std::wstring& text : trusted_texts) {
        PSID sid = nullptr;
        EXPECT_TRUE(ConvertStringSidToSidW(text.c_str(), &sid));
        trusted.push_back(sid);
    }
    FolderWriters writers =
        other_folder_writers(descriptor, role, trusted.data(), static_cast<int>(trusted.size()));
    std::vector<std::wstring> sids;
    for (int i = 0; i < writers.count; i++)
        sids.push_back(sid_text(writers.sids[i]));
    for (PSID sid : trusted)
        LocalFree(sid);
    return sids;
}

std::vector<std::wstring> writers_of(const std::wstring& sddl, FolderRole role,
                                     const std::vector<std::wstring>& trusted = {SERVICE, ADMIN}) {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1,
                                                              &descriptor, nullptr))
        return {L"no descriptor: error " + std::to_wstring(GetLastError())};
    std::vector<std::wstring> sids = writers_in(descriptor, role, trusted);
    LocalFree(descriptor);
    return sids;
}

struct Case {
    const char* what;
    std::wstring sddl;
    std::vector<std::wstring> writers;
};

void check(const std::vector<Case>& cases, FolderRole role) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.writers, writers_of(c.sddl, role));
    }
}

TEST(FolderWriters, EntriesAreJudgedInOrderPerRightForTheFolderAndWhatIsMadeInIt) {
    check(
        {
            // Folders as Windows sets them.
            {"Program Files: administrators, SYSTEM and TrustedInstaller write, users read",
             L"O:S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464"
             L"D:PAI(A;;FA;;;S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464)"
             L"(A;OICIIO;GA;;;CO)(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;BU)",
             {}},
            {"a folder made under C:\\: authenticated users add folders and modify what is made",
             L"O:BAD:AI(A;OICIID;FA;;;BA)(A;OICIID;FA;;;SY)(A;OICIID;0x1200a9;;;BU)"
             L"(A;CIID;LC;;;AU)(A;OICIIOID;SDGXGWGR;;;AU)",
             {L"S-1-5-11"}},
            {"what Wine makes of a folder everyone may write, owned by the administrator",
             L"O:" + ADMIN + L"D:(A;OICI;FA;;;SY)(A;OICI;FA;;;" + ADMIN +
                 L")(A;OICI;0x1301ff;;;WD)",
             {L"S-1-1-0"}},

            // Each write right alone, and what is no write.
            {"users may write files", L"O:BAD:(A;;FA;;;BA)(A;;0x2;;;BU)", {L"S-1-5-32-545"}},
            {"everyone may delete", L"O:BAD:(A;;SD;;;WD)", {L"S-1-1-0"}},
            {"interactive users may delete children", L"O:BAD:(A;;0x40;;;IU)", {L"S-1-5-4"}},
            {"users may change the permissions", L"O:BAD:(A;;WD;;;BU)", {L"S-1-5-32-545"}},
            {"users may take the folder over", L"O:BAD:(A;;WO;;;BU)", {L"S-1-5-32-545"}},
            {"generic write", L"O:BAD:(A;;GW;;;AU)", {L"S-1-5-11"}},
            {"generic all", L"O:BAD:(A;;GA;;;BU)", {L"S-1-5-32-545"}},
            {"read, execute and write attributes are no write", L"O:BAD:(A;;0x1201a9;;;BU)", {}},
            {"another account may write", L"O:BAD:(A;;FA;;;" + BOB + L")", {BOB}},
            {"the service's account may write", L"O:BAD:(A;;FA;;;" + SERVICE + L")", {}},

            // The owner.
            {"owner Users, with Users full control", L"O:BUD:(A;OICI;FA;;;BU)", {L"S-1-5-32-545"}},
            {"owner Everyone: it may change the permissions",
             L"O:WDD:(A;OICI;FA;;;BA)",
             {L"S-1-1-0"}},
            {"owner a standard user", L"O:" + BOB + L"D:(A;OICI;FA;;;BA)", {BOB}},
            {"owner a standard user, whom a deny cannot take the permissions from",
             L"O:" + BOB + L"D:(D;;WD;;;" + BOB + L")(A;OICI;FA;;;BA)",
             {BOB}},
            {"owner the administrator running the command",
             L"O:" + ADMIN + L"D:(A;;FA;;;" + ADMIN + L")",
             {}},
            {"owner the service's account", L"O:" + SERVICE + L"D:(A;OICI;FA;;;BA)", {}},
            {"an OWNER RIGHTS entry gives the owner only reading",
             L"O:" + BOB + L"D:(A;OICI;FA;;;BA)(A;;0x1200a9;;;OW)",
             {}},
            {"an OWNER RIGHTS entry that gives the owner writing",
             L"O:" + BOB + L"D:(A;OICI;FA;;;BA)(A;;0x6;;;OW)",
             {BOB}},
            {"an inherit-only OWNER RIGHTS entry leaves the owner's rights on the folder",
             L"O:" + BOB + L"D:(A;OICI;FA;;;BA)(A;OICIIO;0x1200a9;;;OW)",
             {BOB}},

            // Denies: in order, per right, where they take effect.
            {"a deny before the allow refuses the write",
             L"O:BAD:(D;;0x116;;;BU)(A;;0x1201bf;;;BU)",
             {}},
            {"a deny of generic write refuses writing", L"O:BAD:(D;;GW;;;BU)(A;;0x6;;;BU)", {}},
            {"a deny of generic all refuses everything", L"O:BAD:(D;;GA;;;BU)(A;;FA;;;BU)", {}},
            {"a deny of some rights leaves the others",
             L"O:BAD:(D;;0x2;;;BU)(A;;0x6;;;BU)",
             {L"S-1-5-32-545"}},
            {"a deny after the allow comes too late",
             L"O:BAD:(A;;0x6;;;BU)(D;;0x6;;;BU)",
             {L"S-1-5-32-545"}},
            {"a deny of another account does not count",
             L"O:BAD:(D;;0x6;;;" + BOB + L")(A;;0x6;;;BU)",
             {L"S-1-5-32-545"}},
            {"a deny to Everyone before an allow to Users",
             L"O:BAD:(D;;0x6;;;WD)(A;;0x6;;;BU)",
             {}},
            {"a deny to Authenticated Users reaches every user",
             L"O:BAD:(D;;0x6;;;AU)(A;;0x6;;;BU)(A;;0x6;;;" + BOB + L")",
             {}},
            {"a deny to Users does not reach everyone",
             L"O:BAD:(D;;0x6;;;BU)(A;;0x6;;;WD)",
             {L"S-1-1-0"}},
            {"an inherit-only deny does not cancel an allow on the folder itself",
             L"O:BAD:(D;OICIIO;FA;;;BU)(A;;0x6;;;BU)",
             {L"S-1-5-32-545"}},
            {"a deny on the folder does not cancel an inherit-only allow",
             L"O:BAD:(D;;FA;;;BU)(A;OICIIO;FA;;;BU)",
             {L"S-1-5-32-545"}},
            {"an inherit-only deny of generic write leaves delete and the permissions",
             L"O:BAD:(D;OICIIO;GW;;;BU)(A;OICIIO;GA;;;BU)",
             {L"S-1-5-32-545"}},
            {"an inherit-only deny of all rights cancels an inherit-only allow",
             L"O:BAD:(D;OICIIO;GA;;;BU)(A;OICIIO;GA;;;BU)",
             {}},
            {"a deny for subfolders leaves the files",
             L"O:BAD:(D;CIIO;FA;;;BU)(A;OIIO;0x6;;;BU)",
             {L"S-1-5-32-545"}},
            {"a deny for the children only leaves what is made deeper",
             L"O:BAD:(D;OICINPIO;FA;;;BU)(A;OICIIO;0x6;;;BU)",
             {L"S-1-5-32-545"}},
            {"a deny that reaches every depth", L"O:BAD:(D;OICI;FA;;;BU)(A;OICI;0x6;;;BU)", {}},

            {"each account once, in order",
             L"O:BAD:(A;;0x2;;;BU)(A;;0x4;;;WD)(A;CI;0x4;;;BU)",
             {L"S-1-5-32-545", L"S-1-1-0"}},
            {"no DACL lets everyone do everything", L"O:BA", {L"S-1-1-0"}},
            {"an empty DACL lets nobody in", L"O:BAD:", {}},
            {"an empty DACL still leaves an untrusted owner the permissions",
             L"O:" + BOB + L"D:",
             {BOB}},
        },
        FolderRole::runs_from);
}

TEST(FolderWriters, AboveAFolderOnlyRemovingWhatItHoldsCounts) {
    check(
        {
            {"C:\\ itself: authenticated users add folders, but remove none",
             L"O:S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464"
             L"D:PAI(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)(A;OICI;0x1200a9;;;BU)(A;CI;LC;;;AU)"
             L"(A;OICIIO;SDGXGWGR;;;AU)",
             {}},
            {"users may delete what it holds",
             L"O:BAD:(A;OICI;FA;;;BA)(A;;0x40;;;BU)",
             {L"S-1-5-32-545"}},
            {"users may write files and add folders there", L"O:BAD:(A;OICI;0x6;;;BU)", {}},
            {"users may change its permissions", L"O:BAD:(A;;WD;;;BU)", {L"S-1-5-32-545"}},
            {"owned by a standard user", L"O:" + BOB + L"D:(A;OICI;FA;;;BA)", {BOB}},
            {"a deny of delete-child first", L"O:BAD:(D;;0x40;;;WD)(A;;0x1301ff;;;WD)", {}},
        },
        FolderRole::parent);
}

// SDDL's NO_ACCESS_CONTROL gives Wine an empty DACL, not a null one.
TEST(FolderWriters, ANullDaclLetsEveryoneWrite) {
    SECURITY_DESCRIPTOR descriptor;
    ASSERT_TRUE(InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION));
    ASSERT_TRUE(SetSecurityDescriptorDacl(&descriptor, TRUE, nullptr, FALSE));
    EXPECT_EQ(std::vector<std::wstring>{L"S-1-1-0"},
              writers_in(&descriptor, FolderRole::runs_from, {}));
}

// What set-user grants a service account in the working folder: it may then
// write there, and only it.
TEST(OwnFilesRights, TheAccountAloneMayChangeTheFolderAndWhatItHolds) {
    PSECURITY_DESCRIPTOR before = nullptr;
    ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(
        L"O:BAD:(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)(A;OICI;0x1200a9;;;BU)", SDDL_REVISION_1, &before,
        nullptr));
    BOOL present = FALSE;
    BOOL defaulted = FALSE;
    PACL dacl = nullptr;
    ASSERT_TRUE(GetSecurityDescriptorDacl(before, &present, &dacl, &defaulted));
    PSID account = nullptr;
    ASSERT_TRUE(ConvertStringSidToSidW(SERVICE.c_str(), &account));
    DWORD error = 0;
    PACL granted = dacl_with_own_files_rights(dacl, account, &error);
    ASSERT_NE(nullptr, granted) << error;

    SECURITY_DESCRIPTOR after;
    ASSERT_TRUE(InitializeSecurityDescriptor(&after, SECURITY_DESCRIPTOR_REVISION));
    PSID owner = nullptr;
    ASSERT_TRUE(GetSecurityDescriptorOwner(before, &owner, &defaulted));
    ASSERT_TRUE(SetSecurityDescriptorOwner(&after, owner, FALSE));
    ASSERT_TRUE(SetSecurityDescriptorDacl(&after, TRUE, granted, FALSE));
    wchar_t* sddl = nullptr;
    ASSERT_TRUE(ConvertSecurityDescriptorToStringSecurityDescriptorW(
        &after, SDDL_REVISION_1, DACL_SECURITY_INFORMATION, &sddl, nullptr));
    // Modify (0x1301bf): no delete-child, permissions or owner.
    EXPECT_NE(nullptr, wcsstr(sddl, (L"(A;OICI;0x1301bf;;;" + SERVICE + L")").c_str())) << sddl;
    LocalFree(sddl);

    EXPECT_EQ(std::vector<std::wstring>{}, writers_in(&after, FolderRole::runs_from, {SERVICE}));
    EXPECT_EQ(std::vector<std::wstring>{SERVICE}, writers_in(&after, FolderRole::runs_from, {}));
    EXPECT_EQ(std::vector<std::wstring>{}, writers_in(&after, FolderRole::parent, {}));
    LocalFree(granted);
    LocalFree(account);
    LocalFree(before);
}

TEST(OwnFilesRights, APathIsInAFolderOnlyAtASeparator) {
    struct Case {
        const wchar_t* path;
        const wchar_t* folder;
        bool inside;
    } cases[] = {
        {L"C:\\App", L"C:\\App", true},      {L"C:\\app", L"C:\\App\\", true},
        {L"C:\\App\\bin", L"C:\\App", true}, {L"C:\\App\\logs\\wrapper.log", L"C:\\App", true},
        {L"C:\\Apps", L"C:\\App", false},    {L"C:\\App.old\\bin", L"C:\\App", false},
        {L"C:\\", L"C:\\App", false},        {L"C:\\App", L"C:\\App\\data", false},
        {L"C:\\App", L"C:\\", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.path) + L" in " + c.folder));
        EXPECT_EQ(c.inside, is_in_folder(c.path, c.folder));
    }
}

} // namespace
