#include "provisioning/zip_inflate.h"

#include <windows.h>
#include <wchar.h>

#include "provisioning/host.h"
#include "provisioning/whole_file.h"
#include "win_base/paths.h"
#include "win_base/text.h"

namespace {

constexpr int ENTRY_PATH_CAPACITY = 4096; // UTF-16 units of an entry's converted path
// "\\server\share" becomes "\\?\UNC\server\share", six units more; "C:\" gains four.
constexpr int EXTENDED_PREFIX_GROWTH = 6;
constexpr int EXTENDED_TARGET_CAPACITY = PATH_CAPACITY + EXTENDED_PREFIX_GROWTH;
// The extended target folder, a backslash and the entry's path.
constexpr int FULL_PATH_CAPACITY = EXTENDED_TARGET_CAPACITY + ENTRY_PATH_CAPACITY;
// Entries between two start-pending heartbeats while a service starts.
constexpr uint32_t WRITES_PER_HEARTBEAT = 16;

bool create_one_folder(const wchar_t* folder) {
    if (CreateDirectoryW(folder, nullptr)) return true;
    DWORD error = GetLastError();
    if (error == ERROR_ALREADY_EXISTS) {
        DWORD attributes = GetFileAttributesW(folder);
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
            return true;
    }
    SetLastError(error);
    return false;
}

// Creates every level of `path` from `first` on: each prefix that ends before
// a backslash, then the whole path. Only the last creation decides; a level
// that could not be made shows in its error.
bool create_levels_from(wchar_t* path, wchar_t* first) {
    for (wchar_t* separator = wcschr(first, L'\\'); separator;
         separator = wcschr(separator + 1, L'\\')) {
        if (separator == path || separator[-1] == L'\\' || separator[-1] == L':') continue;
        *separator = L'\0';
        create_one_folder(path);
        *separator = L'\\';
    }
    return create_one_folder(path);
}

// The full path of `folder` in the \\?\ form, which Windows hands to the file
// system as it is: no trailing dots or spaces dropped, no device names, no
// length limit of its own. When no full path can be had, `folder` as given.
void extended_target(const wchar_t* folder, wchar_t* out) {
    wchar_t full[PATH_CAPACITY];
    DWORD length = GetFullPathNameW(folder, PATH_CAPACITY, full, nullptr);
    if (length == 0 || length >= (DWORD)PATH_CAPACITY) {
        lstrcpynW(out, folder, EXTENDED_TARGET_CAPACITY);
        return;
    }
    if (wcsncmp(full, L"\\\\?\\", 4) == 0 || wcsncmp(full, L"\\\\.\\", 4) == 0)
        lstrcpynW(out, full, EXTENDED_TARGET_CAPACITY);
    else if (full[0] == L'\\' && full[1] == L'\\')
        print_text(out, EXTENDED_TARGET_CAPACITY, L"\\\\?\\UNC\\%ls", full + 2);
    else
        print_text(out, EXTENDED_TARGET_CAPACITY, L"\\\\?\\%ls", full);
}

} // namespace

bool create_folder_levels(wchar_t* folder) {
    return create_levels_from(folder, folder);
}

int write_unpacked_entry(void* context, const UnpackedEntry& entry, uint32_t* system_error) {
    wchar_t target[EXTENDED_TARGET_CAPACITY];
    extended_target(static_cast<const wchar_t*>(context), target);
    *system_error = 0;
    if (entry.write_number % WRITES_PER_HEARTBEAT == 0) provisioning_heartbeat();

    wchar_t relative[ENTRY_PATH_CAPACITY];
    if (MultiByteToWideChar(CP_UTF8, 0, entry.path, -1, relative, ENTRY_PATH_CAPACITY) <= 0)
        return 1;
    for (wchar_t* c = relative; *c; c++)
        if (*c == L'/') *c = L'\\';

    wchar_t full[FULL_PATH_CAPACITY];
    int length = _snwprintf(full, FULL_PATH_CAPACITY, L"%ls\\%ls", target, relative);
    if (length < 0 || length >= FULL_PATH_CAPACITY) {
        *system_error = ERROR_FILENAME_EXCED_RANGE;
        return 1;
    }
    wchar_t* below_target = full + wcslen(target) + 1;

    if (entry.is_folder) {
        if (create_levels_from(full, below_target)) return 0;
        *system_error = GetLastError();
        return 1;
    }
    wchar_t* last_separator = wcsrchr(below_target, L'\\');
    if (last_separator) {
        *last_separator = L'\0';
        bool made = create_levels_from(full, below_target);
        *last_separator = L'\\';
        if (!made) {
            *system_error = GetLastError();
            return 1;
        }
    }
    // Created as new: the reader refuses two entries of one path in ASCII
    // letters, but only the file system knows which names it takes for one
    // (é and É, or its own case rules), and a second entry must not replace
    // the first.
    if (write_new_file(full, entry.data, entry.size)) return 0;
    *system_error = GetLastError();
    return 1;
}

int unzip_java_archive(const uint8_t* archive, size_t archive_nbytes, const wchar_t* target,
                       UnzipFailure* failure) {
    return unzip_archive_entries(archive, archive_nbytes, write_unpacked_entry,
                                 const_cast<wchar_t*>(target), failure);
}
