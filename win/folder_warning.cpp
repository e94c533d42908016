#include "win/folder_warning.h"

#include <windows.h>
#include <aclapi.h>
#include <sddl.h>
#include <wchar.h>

#include "common/own_java_names.h"
#include "win/account_names.h"
#include "win/account_sid.h"
#include "win/console.h"
#include "win/entry.h"
#include "win/folder_writers.h"
#include "win/launcher_accounts.h"
#include "win/settings.h"
#include "win_base/paths.h"
#include "win_base/text.h"

namespace {

constexpr size_t ACCOUNT_NAME_CAPACITY = 256;
constexpr size_t WRITERS_TEXT_CAPACITY = 1024;
constexpr int TRUSTED_CAPACITY = 2;
// The program folder, the working folder, its Java folder and backup\_tmp,
// and the folders above them.
constexpr int FOLDER_CAPACITY = 8;

// The user running the command, into `sid`, when that user is an
// administrator: who can change everything anyway makes no folder unsafe.
bool administrator_sid(BYTE* sid) {
    BYTE admins[SECURITY_MAX_SID_SIZE];
    DWORD admins_size = sizeof admins;
    BOOL member = FALSE;
    if (!CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, admins, &admins_size) ||
        !CheckTokenMembership(nullptr, admins, &member) || !member)
        return false;
    return process_user_sid(sid);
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

struct Folder {
    wchar_t path[PATH_CAPACITY];
    FolderRole role;
    const wchar_t* held; // for a parent: the folder it holds
};

void warn_about(const Folder& folder, const PSID* trusted, int trusted_count) {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetNamedSecurityInfoW(folder.path, SE_FILE_OBJECT,
                              OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, nullptr,
                              nullptr, nullptr, nullptr, &descriptor) != ERROR_SUCCESS)
        return; // nothing to judge by; the folder may not be readable to this user
    FolderWriters writers = other_folder_writers(descriptor, folder.role, trusted, trusted_count);
    if (writers.count > 0) {
        wchar_t names[WRITERS_TEXT_CAPACITY] = L"";
        for (int i = 0; i < writers.count; i++) {
            if (i > 0) append_text(names, WRITERS_TEXT_CAPACITY, L", ");
            append_account_name(names, WRITERS_TEXT_CAPACITY, writers.sids[i]);
        }
        if (folder.role == FolderRole::runs_from)
            console_print(L"Warning: %ls can be changed by %ls. The service runs Java and the jar "
                          L"from there with its own rights: only administrators should be able "
                          L"to write there.",
                          folder.path, names);
        else
            console_print(L"Warning: %ls can be moved away by %ls, who may remove what %ls "
                          L"holds. The service runs Java and the jar from there with its own "
                          L"rights: only administrators should be able to change %ls.",
                          folder.held, names, folder.path, folder.path);
    }
    LocalFree(descriptor);
}

// resolve_path keeps a trailing backslash; a root keeps its own.
void drop_trailing_backslash(wchar_t* path) {
    size_t length = wcslen(path);
    if (length > 3 && path[length - 1] == L'\\') path[length - 1] = 0;
}

// The folder above `path`, or false for a root.
bool parent_of(const wchar_t* path, wchar_t* parent) {
    copy_text(parent, PATH_CAPACITY, path);
    wchar_t* slash = wcsrchr(parent, L'\\');
    if (!slash || slash[1] == 0) return false;
    if (slash == parent || slash[-1] == L':')
        slash[1] = 0;
    else
        *slash = 0;
    // \\server\share and \\?\ forms end at their share or volume.
    return wcslen(parent) > 2 && !(parent[0] == L'\\' && wcschr(parent + 2, L'\\') == nullptr);
}

int find_folder(const Folder* folders, int count, const wchar_t* path) {
    for (int k = 0; k < count; k++) {
        if (_wcsicmp(folders[k].path, path) == 0) return k;
    }
    return -1;
}

} // namespace

void warn_about_writable_folders() {
    BYTE service_sid[SECURITY_MAX_SID_SIZE];
    BYTE administrator[SECURITY_MAX_SID_SIZE];
    PSID trusted[TRUSTED_CAPACITY];
    int trusted_count = 0;
    if (service_account_sid(service_sid)) trusted[trusted_count++] = service_sid;
    if (administrator_sid(administrator)) trusted[trusted_count++] = administrator;

    // The folders Java and its jar come from; Java runs the copied jar from
    // backup\_tmp.
    static Folder folders[FOLDER_CAPACITY];
    int count = 0;
    wchar_t run_from[4][PATH_CAPACITY];
    copy_text(run_from[0], PATH_CAPACITY, program_paths.program_folder);
    copy_text(run_from[1], PATH_CAPACITY, settings.working_dir);
    resolve_path(settings.working_dir, OWN_JAVA_FOLDER_WIDE.text, run_from[2]);
    resolve_path(settings.working_dir, L"backup\\_tmp", run_from[3]);
    for (wchar_t* path : run_from) {
        drop_trailing_backslash(path);
        if (!is_existing_folder(path) || find_folder(folders, count, path) >= 0) continue;
        Folder& folder = folders[count++];
        copy_text(folder.path, PATH_CAPACITY, path);
        folder.role = FolderRole::runs_from;
        folder.held = nullptr;
    }
    // Whoever may remove what a folder above holds can move one of these
    // away and put another in its place.
    int run_from_count = count;
    for (int i = 0; i < run_from_count && count < FOLDER_CAPACITY; i++) {
        wchar_t parent[PATH_CAPACITY];
        if (!parent_of(folders[i].path, parent) || find_folder(folders, count, parent) >= 0)
            continue;
        Folder& folder = folders[count++];
        copy_text(folder.path, PATH_CAPACITY, parent);
        folder.role = FolderRole::parent;
        folder.held = folders[i].path;
    }
    for (int i = 0; i < count; i++)
        warn_about(folders[i], trusted, trusted_count);
}
