#include <windows.h>
#include <wchar.h>

#include "provisioning/failure_report.h"
#include "provisioning/working_folder.h"

bool delete_tree(const wchar_t* folder) {
    wchar_t pattern[PATH_CAPACITY];
    join_path(folder, L"*", pattern);
    WIN32_FIND_DATAW entry;
    HANDLE search = FindFirstFileW(pattern, &entry);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            if (wcscmp(entry.cFileName, L".") == 0 || wcscmp(entry.cFileName, L"..") == 0) continue;
            wchar_t path[PATH_CAPACITY];
            join_path(folder, entry.cFileName, path);
            const DWORD attributes = entry.dwFileAttributes;
            const bool is_folder = attributes & FILE_ATTRIBUTE_DIRECTORY;
            if (is_folder && !(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
                delete_tree(path);
                continue;
            }
            SetFileAttributesW(path, FILE_ATTRIBUTE_NORMAL);
            // A junction or folder link goes as the link itself: its target
            // lies outside the tree and must survive.
            if (is_folder)
                RemoveDirectoryW(path);
            else
                DeleteFileW(path);
        } while (FindNextFileW(search, &entry));
        FindClose(search);
    }
    SetFileAttributesW(folder, FILE_ATTRIBUTE_NORMAL);
    return RemoveDirectoryW(folder) != 0;
}
