// Java.lock: the descriptor it is made with (read back as text, since Wine
// keeps none on files), the folder check of its final path, and that only a
// lock holds a start, not a handle that merely has the file open.
#include <gtest/gtest.h>

#include <windows.h>
#include <sddl.h>

#include <string>

#include "temp_folder.h"
#include "win/install_lock_file.h"
#include "win/lock_security.h"

namespace {

// A SID from its text, kept for the test's length.
struct Sid {
    // The conversion allocates the SID with LocalAlloc, hence the LocalFree in the destructor. If
    // the text is malformed, sid keeps its null initializer, which the cases below use for an
    // account that is not known.
    explicit Sid(const wchar_t* text) { ConvertStringSidToSidW(text, &sid); }
    ~Sid() { LocalFree(sid); }
    PSID sid = nullptr;
};

// Asks only for the DACL part, so owner and group never show up in the text and the expected
// strings can start at "D:". The converted text is a LocalAlloc block, copied into the result
// before it is freed.
std::wstring read_back(PSECURITY_DESCRIPTOR descriptor) {
    wchar_t* text = nullptr;
    if (!ConvertSecurityDescriptorToStringSecurityDescriptorW(
            descriptor, SDDL_REVISION_1, DACL_SECURITY_INFORMATION, &text, nullptr))
        return L"(unreadable)";
    std::wstring result = text;
    LocalFree(text);
    return result;
}

struct Taken {
    HANDLE handle;
    bool busy;
    DWORD error;
    std::wstring reason;
};

// Everything starts zeroed, and a null reason becomes "(none)", so a test can compare or print the
// reason after any outcome. A handle that is not null belongs to the caller, who has to close it.
Taken take(const std::wstring& path) {
    Taken taken = {};
    const wchar_t* reason = nullptr;
    taken.handle = open_install_lock(path.c_str(), &taken.busy, &taken.error, &reason);
    taken.reason = reason ? reason : L"(none)";
    return taken;
}

} // namespace

TEST(LockSecurity, TrustedAccountsOnlyEachOnceNothingInherited) {
    Sid user(L"S-1-5-21-1004336348-1177238915-682003330-1001");
    Sid other(L"S-1-5-21-1004336348-1177238915-682003330-1002");
    Sid system(L"S-1-5-18");
    Sid admins(L"S-1-5-32-544");
    // P marks the list as protected from inheritance, and FA is full access. Windows abbreviates
    // well-known SIDs when it writes the text, so LocalSystem and Administrators read back as SY
    // and BA, while the S-1-5-21 accounts below stay in digits.
    const std::wstring base = L"D:P(A;;FA;;;SY)(A;;FA;;;BA)";
    const std::wstring user_entry = L"(A;;FA;;;S-1-5-21-1004336348-1177238915-682003330-1001)";
    const std::wstring other_entry = L"(A;;FA;;;S-1-5-21-1004336348-1177238915-682003330-1002)";
    struct Case {
        const char* what;
        // In the order owner, service account, running user, as the case labels read. A null adds
        // no entry, and an account already listed is not repeated: {admins, system, system} gives
        // just the two base entries, and {user, null, user} adds one entry, not two.
        LockAccounts accounts;
        std::wstring read_back;
    } cases[] = {
        {"none known", {nullptr, nullptr, nullptr}, base},
        {"owner Administrators, service LocalSystem", {admins.sid, system.sid, system.sid}, base},
        {"owner a user, run by it", {user.sid, nullptr, user.sid}, base + user_entry},
        {"service account and another runner",
         {admins.sid, user.sid, other.sid},
         base + user_entry + other_entry},
    };
    for (const Case& c : cases) {
        PSECURITY_DESCRIPTOR descriptor = make_lock_security(c.accounts);
        ASSERT_NE(nullptr, descriptor) << c.what;
        EXPECT_EQ(c.read_back, read_back(descriptor)) << c.what;
        SECURITY_DESCRIPTOR_CONTROL control = 0;
        DWORD revision = 0;
        ASSERT_TRUE(GetSecurityDescriptorControl(descriptor, &control, &revision));
        // The flag is also checked in the descriptor itself, because it is what keeps entries of
        // the parent folder from being merged into the file's list.
        EXPECT_TRUE(control & SE_DACL_PROTECTED) << c.what;
        LocalFree(descriptor);
    }
}

TEST(LockSecurity, TextThatDoesNotFitIsRefused) {
    Sid user(L"S-1-5-21-1004336348-1177238915-682003330-1001");
    wchar_t text[128];
    LockAccounts accounts = {user.sid, nullptr, nullptr};
    // The whole text is 98 characters: 3 for "D:P", 18 and 22 for the two fixed entries and 55 for
    // the user's. With 64 the fixed part (43) would fit but the user's entry would not, so the
    // call has to fail instead of returning a shortened list; 128 leaves room for the terminator
    // too.
    EXPECT_FALSE(lock_security_text(accounts, text, 64));
    EXPECT_TRUE(lock_security_text(accounts, text, 128));
    EXPECT_STREQ(L"D:P(A;;FA;;;S-1-5-18)(A;;FA;;;S-1-5-32-544)"
                 L"(A;;FA;;;S-1-5-21-1004336348-1177238915-682003330-1001)",
                 text);
}

TEST(InstallLockFile, NamedInItsFolderByFinalPaths) {
    // The comparison ignores case and demands that the file sit directly in the folder under
    // exactly that name. A drive root already ends in a backslash, so "C:\" must not gain a second
    // one. An empty folder is refused even where name and file are equal.
    struct Case {
        const wchar_t* folder;
        const wchar_t* name;
        const wchar_t* file;
        bool named;
    } cases[] = {
        {L"\\\\?\\C:\\app", L"Java.lock", L"\\\\?\\C:\\app\\Java.lock", true},
        {L"\\\\?\\C:\\app", L"Java.lock", L"\\\\?\\C:\\App\\java.LOCK", true},
        {L"\\\\?\\C:\\", L"Java.lock", L"\\\\?\\C:\\Java.lock", true},
        {L"\\\\?\\UNC\\server\\share\\app", L"Java.lock",
         L"\\\\?\\UNC\\server\\share\\app\\Java.lock", true},
        // A link at the lock's own name leads elsewhere.
        {L"\\\\?\\C:\\app", L"Java.lock", L"\\\\?\\C:\\Users\\u\\notes.txt", false},
        {L"\\\\?\\C:\\app", L"Java.lock", L"\\\\?\\C:\\app\\sub\\Java.lock", false},
        {L"\\\\?\\C:\\app", L"Java.lock", L"\\\\?\\C:\\app\\Java.lock2", false},
        {L"\\\\?\\C:\\app", L"Java.lock", L"\\\\?\\C:\\appx\\Java.lock", false},
        {L"\\\\?\\C:\\app", L"Java.lock", L"\\\\?\\D:\\app\\Java.lock", false},
        {L"", L"Java.lock", L"Java.lock", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.named, is_named_in_folder(c.folder, c.name, c.file))
            << to_utf8(c.folder) << " " << to_utf8(c.file);
}

TEST(InstallLockFile, OneHolderAtATimeAndFreeWhenClosed) {
    TempFolder folder;
    std::wstring path = folder.file(L"Java.lock");
    Taken first = take(path);
    ASSERT_NE(nullptr, first.handle) << to_utf8(first.reason);
    // The same process asks again, so the lock must belong to the handle and not to the process.
    // busy tells this refusal, by another holder, from the other failures.
    Taken second = take(path);
    EXPECT_EQ(nullptr, second.handle);
    EXPECT_TRUE(second.busy);
    // Closing the handle is the whole release: the third attempt must succeed with no other
    // cleanup in between.
    CloseHandle(first.handle);
    Taken third = take(path);
    ASSERT_NE(nullptr, third.handle) << to_utf8(third.reason);
    CloseHandle(third.handle);
}

TEST(InstallLockFile, AnotherProgramsOpenHandleHoldsNoStart) {
    TempFolder folder;
    std::wstring path = folder.file(L"Java.lock");
    // The file has to exist beforehand, because the other program's handle is opened with
    // OPEN_EXISTING.
    folder.write(L"Java.lock", "");
    const DWORD R = FILE_SHARE_READ;
    const DWORD W = FILE_SHARE_WRITE;
    const DWORD D = FILE_SHARE_DELETE;
    // What decides is the sharing of the other handle, not its access: sharing read or write, even
    // just one of them, lets the lock be taken. The two refused rows share neither; delete sharing
    // alone does not help.
    struct Case {
        DWORD access;
        DWORD share;
        bool taken; // otherwise refused at once, never waited for
    } cases[] = {
        {GENERIC_READ, R, true},      {GENERIC_READ, W, true},
        {GENERIC_READ, R | W, true},  {GENERIC_READ, R | D, true},
        {GENERIC_READ, W | D, true},  {GENERIC_READ, R | W | D, true},
        {GENERIC_WRITE, R | W, true}, {GENERIC_READ | GENERIC_WRITE, R | W | D, true},
        {GENERIC_READ, D, false},     {GENERIC_READ, 0, false},
    };
    for (const Case& c : cases) {
        HANDLE other = CreateFileW(path.c_str(), c.access, c.share, nullptr, OPEN_EXISTING,
                                   FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(INVALID_HANDLE_VALUE, other);
        Taken taken = take(path);
        // Holds for the refused rows as well: busy is kept for a real lock holder, so a caller
        // would not wait for a program that merely has the file open.
        EXPECT_FALSE(taken.busy) << std::hex << c.access << " " << c.share;
        EXPECT_EQ(c.taken, taken.handle != nullptr)
            << std::hex << c.access << " " << c.share << " " << to_utf8(taken.reason);
        if (!c.taken) {
            EXPECT_EQ(L"another program has it open and shares it with no one", taken.reason);
        }
        if (taken.handle) CloseHandle(taken.handle);
        // Stays open until the attempt has been judged, and is closed before the next row so that
        // each row meets only its own handle.
        CloseHandle(other);
    }
}

TEST(InstallLockFile, ASecondNameIsRefusedAndKept) {
    TempFolder folder;
    folder.write(L"notes.txt", "the user's");
    // Both names now lead to one file, so anything written to or cut from Java.lock would change
    // the user's notes. Reading notes.txt at the end shows that the refusal came before any such
    // change.
    ASSERT_TRUE(CreateHardLinkW(folder.file(L"Java.lock").c_str(),
                                folder.file(L"notes.txt").c_str(), nullptr));
    Taken taken = take(folder.file(L"Java.lock"));
    EXPECT_EQ(nullptr, taken.handle);
    EXPECT_FALSE(taken.busy);
    EXPECT_EQ(L"it has more than one name (a hard link)", taken.reason);
    EXPECT_EQ("the user's", read_bytes(folder.file(L"notes.txt")));
}

TEST(InstallLockFile, AMissingFolderIsNamed) {
    TempFolder folder;
    Taken taken = take(folder.file(L"missing\\Java.lock"));
    EXPECT_EQ(nullptr, taken.handle);
    EXPECT_FALSE(taken.busy);
    // Windows gives this code when the last part of a path is absent, here the folder itself.
    // Opening a file beneath the absent folder would give ERROR_PATH_NOT_FOUND instead.
    EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_NOT_FOUND), taken.error) << to_utf8(taken.reason);
}
