#include "provisioning/delete_tree.h"

#include <windows.h>
#include <stdlib.h>
#include <wchar.h>

#include <string_view>

#include "provisioning/host.h"
#include "provisioning/replace_name.h"
#include "win_base/error_text.h"
#include "win_base/paths.h"

namespace {

// A Java tree is a few levels deep; anything far deeper is not ours to walk.
constexpr int MAX_TREE_DEPTH = 64;

// The entry itself, a link not followed. While it is open, nobody else can
// rename or remove it (no FILE_SHARE_DELETE), so a folder cannot be swapped
// for a link between the check and the walk into it.
HANDLE open_entry(const wchar_t* path) {
    return CreateFileW(path,
                       DELETE | FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES,
                       FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                       FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
}

bool is_link(DWORD attributes) {
    return attributes & FILE_ATTRIBUTE_REPARSE_POINT;
}

// Marks the open entry for removal when its last handle closes; read-only
// entries are made writable first.
bool mark_removed(HANDLE entry, DWORD attributes) {
    if (attributes & FILE_ATTRIBUTE_READONLY) {
        FILE_BASIC_INFO basic = {};
        basic.FileAttributes = (attributes & ~FILE_ATTRIBUTE_READONLY) | FILE_ATTRIBUTE_NORMAL;
        SetFileInformationByHandle(entry, FileBasicInfo, &basic, sizeof basic);
    }
    FILE_DISPOSITION_INFO disposition = {TRUE};
    return SetFileInformationByHandle(entry, FileDispositionInfo, &disposition,
                                      sizeof disposition) != 0;
}

bool remove_entry(const wchar_t* path, int depth);

// Listed through the folder's own handle: a second open by name (as
// FindFirstFileW makes) is refused under Wine while the handle holds the
// folder, and could reach another folder by then on Windows.
void remove_children(HANDLE folder, const wchar_t* folder_path, int depth) {
    constexpr DWORD LIST_BUFFER_BYTES = 16384;
    void* buffer = malloc(LIST_BUFFER_BYTES);
    if (!buffer) return;
    FILE_INFO_BY_HANDLE_CLASS listing = FileFullDirectoryRestartInfo;
    while (GetFileInformationByHandleEx(folder, listing, buffer, LIST_BUFFER_BYTES)) {
        listing = FileFullDirectoryInfo;
        const unsigned char* at = static_cast<const unsigned char*>(buffer);
        for (;;) {
            const FILE_FULL_DIR_INFO* entry = reinterpret_cast<const FILE_FULL_DIR_INFO*>(at);
            std::wstring_view name(entry->FileName, entry->FileNameLength / sizeof(wchar_t));
            if (name != L"." && name != L"..") {
                wchar_t text[MAX_PATH + 1];
                size_t length = name.size() < MAX_PATH ? name.size() : MAX_PATH;
                wmemcpy(text, name.data(), length);
                text[length] = 0;
                wchar_t path[PATH_CAPACITY];
                join_path(folder_path, text, path);
                remove_entry(path, depth + 1); // errors on single entries are ignored
            }
            if (entry->NextEntryOffset == 0) break;
            at += entry->NextEntryOffset;
        }
    }
    free(buffer);
}

// Removes the entry, and a real folder with everything in it. A link goes
// only where its own handle shows the link, so that the removal acts on the
// link alone: Windows removes it so; under Wine the handle shows what it links
// to, or the removal is refused, and the link stays. A link is never walked.
bool remove_entry(const wchar_t* path, int depth) {
    DWORD attributes = GetFileAttributesW(path);
    if (attributes == INVALID_FILE_ATTRIBUTES) return false;
    HANDLE entry = open_entry(path);
    if (entry == INVALID_HANDLE_VALUE) return false;
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(entry, &info)) {
        CloseHandle(entry);
        return false;
    }
    if (is_link(attributes) || is_link(info.dwFileAttributes)) {
        bool removed = is_link(info.dwFileAttributes) && mark_removed(entry, info.dwFileAttributes);
        if (!removed && GetLastError() == ERROR_SUCCESS) SetLastError(ERROR_CANT_ACCESS_FILE);
        CloseHandle(entry);
        return removed;
    }
    if (!(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        // Under Wine this may be a link to a file, shown as the file, whose
        // delete disposition would delete what it leads to: the name goes by
        // a rename onto it instead. A read-only file refuses that until its
        // attributes are normal.
        CloseHandle(entry);
        DWORD error = remove_name(path);
        if (error == ERROR_ACCESS_DENIED && (attributes & FILE_ATTRIBUTE_READONLY) &&
            SetFileAttributesW(path, FILE_ATTRIBUTE_NORMAL))
            error = remove_name(path);
        SetLastError(error);
        return error == 0;
    }
    if (depth < MAX_TREE_DEPTH) remove_children(entry, path, depth);
    bool marked = mark_removed(entry, info.dwFileAttributes);
    CloseHandle(entry);
    return marked;
}

} // namespace

bool delete_tree(const wchar_t* folder) {
    DWORD attributes = GetFileAttributesW(folder);
    if (attributes == INVALID_FILE_ATTRIBUTES) return false;
    if (remove_entry(folder, 0) && GetFileAttributesW(folder) == INVALID_FILE_ATTRIBUTES)
        return true;
    if (is_link(attributes))
        provisioning_log(L"%ls is a link and could not be removed as a link (%ls); what it links "
                         L"to is left alone",
                         folder, system_error_text(GetLastError()));
    return false;
}
