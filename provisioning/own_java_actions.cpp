/*
 * Carries out over Win32 calls what the own-Java engine asks for: looking at, moving, removing,
 * reading and writing the places below one folder. win_own_java_actions fills a table of function
 * pointers whose context is a WinOwnJava, and the actions turn that context and a place into a
 * path through place_path before they touch the disk. The folder in the WinOwnJava must therefore
 * be filled, as locate_own_java does, before an action runs. Links are told apart from folders and
 * files by entry_at, so that a move can refuse them.
 */
#include "provisioning/own_java_actions.h"

#include <stdlib.h>
#include <string.h>
#include <wchar.h>

#include "common/own_java_names.h"
#include "provisioning/delete_tree.h"
#include "provisioning/discovery.h"
#include "provisioning/host.h"
#include "provisioning/policy_marker.h"
#include "provisioning/replace_name.h"
#include "provisioning/own_java_folder.h"
#include "provisioning/working_folder.h"
#include "win_base/error_text.h"

// Format notes on links (each tried under Wine 8): a Unix link to a folder
// shows as a folder reparse point, a link to a file as the file itself, and a
// dangling link not at all; no Win32 call removes or moves one as the link.
// Files are written and removed by replace_name.

namespace {

// A move that keeps failing sleeps this long once per retry, so 3 retries add about 3 seconds to
// it.
constexpr DWORD RETRY_PAUSE_MS = 1000;

// The context must be the WinOwnJava pointer that win_own_java_actions was given; the cast checks
// nothing.
WinOwnJava& own_of(void* context) {
    return *static_cast<WinOwnJava*>(context);
}

// Gives the path of the place itself when inner is null, otherwise the path of inner below it.
// inner is widened byte by byte, which keeps ASCII names intact but decodes no UTF-8, and it is
// cut after 259 characters.
void place_path(void* context, OwnJavaPlace place, const char* inner, wchar_t* out) {
    own_java_path(own_of(context), place, out);
    if (!inner) return;
    wchar_t name[MAX_PATH];
    size_t i = 0;
    // The step through unsigned char keeps a byte of 0x80 or more from being sign-extended into a
    // wrong wide character.
    for (; inner[i] && i + 1 < MAX_PATH; ++i)
        name[i] = static_cast<wchar_t>(static_cast<unsigned char>(inner[i]));
    name[i] = 0;
    wchar_t folder[PATH_CAPACITY];
    // out already holds the place's path and is also where the joined path goes, so the folder
    // part is copied away first.
    lstrcpynW(folder, out, PATH_CAPACITY);
    join_path(folder, name, out);
}

// Wine finds no attributes for a dangling link, nor finds it by its exact
// name, yet lists it to a pattern, and a move onto its name fails: whatever
// the folder lists is there. The pattern is the name with its last letter
// open, so that the listing is the folder's and stays short.
bool listed(const wchar_t* path) {
    wchar_t pattern[PATH_CAPACITY];
    lstrcpynW(pattern, path, PATH_CAPACITY);
    size_t length = wcslen(pattern);
    if (length == 0) return false;
    // For a path ending in Java the pattern ends in Jav?, which other names such as Javx match
    // too; hence the comparison with the full name below.
    pattern[length - 1] = L'?';
    const wchar_t* name = wcsrchr(path, L'\\');
    name = name ? name + 1 : path;
    WIN32_FIND_DATAW entry;
    HANDLE search = FindFirstFileW(pattern, &entry);
    if (search == INVALID_HANDLE_VALUE) return false;
    bool found = false;
    // The comparison ignores case, as Win32 file names do, and the search stops at the first
    // match.
    do
        found = _wcsicmp(entry.cFileName, name) == 0;
    while (!found && FindNextFileW(search, &entry));
    FindClose(search);
    return found;
}

// A failed attribute query does not count as absence by itself: if the folder still lists the
// name, the entry is taken for a link, so move leaves it alone and nobody treats the name as free.
// The reparse test must come before the folder test, because a link to a folder carries both
// attributes and would otherwise pass for a real folder.
SwapEntry entry_at(const wchar_t* path) {
    DWORD attributes = GetFileAttributesW(path);
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return listed(path) ? SwapEntry::link : SwapEntry::absent;
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return SwapEntry::link;
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return SwapEntry::folder;
    return SwapEntry::other;
}

SwapEntry look(void* context, OwnJavaPlace place) {
    wchar_t path[PATH_CAPACITY];
    place_path(context, place, nullptr, path);
    return entry_at(path);
}

// MoveFileExW without replacing or copying, tried up to retries + 1 times, a
// start-pending heartbeat and one second before each retry. A link is never
// moved: under Wine the move carries what it links to.
uint32_t move(void* context, OwnJavaPlace from, OwnJavaPlace to, int retries) {
    wchar_t source[PATH_CAPACITY];
    wchar_t target[PATH_CAPACITY];
    place_path(context, from, nullptr, source);
    place_path(context, to, nullptr, target);
    // With retries at 2 the attempts are 0, 1 and 2, and the error of the last one is returned;
    // with retries at 0 the first error is returned without a pause.
    for (int attempt = 0;; ++attempt) {
        // Looked at again before each attempt, since the entry can be replaced during the pause.
        if (entry_at(source) == SwapEntry::link) return ERROR_CANT_ACCESS_FILE;
        if (MoveFileExW(source, target, 0)) return 0;
        DWORD error = GetLastError();
        if (attempt == retries) return error;
        provisioning_heartbeat();
        Sleep(RETRY_PAUSE_MS);
    }
}

// Whether the folder holds nothing but the unfinished-download marker.
bool only_marker_left(const wchar_t* folder) {
    wchar_t pattern[PATH_CAPACITY];
    join_path(folder, L"*", pattern);
    WIN32_FIND_DATAW entry;
    HANDLE search = FindFirstFileW(pattern, &entry);
    // A folder that cannot be listed, for instance because it is already gone, counts as holding
    // nothing else, so the caller goes on to its second pass.
    if (search == INVALID_HANDLE_VALUE) return true;
    bool only = true;
    do {
        const wchar_t* name = entry.cFileName;
        if (wcscmp(name, L".") != 0 && wcscmp(name, L"..") != 0 &&
            _wcsicmp(name, DOWNLOADING_MARKER) != 0)
            only = false;
    } while (only && FindNextFileW(search, &entry));
    FindClose(search);
    return only;
}

// A folder holding the unfinished-download marker loses it last: held open
// without delete sharing, the marker outlasts the first pass, so a kill in
// the middle of the removal still leaves a folder marked as unfinished and
// never a remnant that passes for a complete own Java.
bool remove_tree_at(void* context, OwnJavaPlace place) {
    wchar_t path[PATH_CAPACITY];
    place_path(context, place, nullptr, path);
    // Nothing there counts as removed, so the call can be repeated without harm.
    if (entry_at(path) == SwapEntry::absent) return true;
    wchar_t marker[PATH_CAPACITY];
    join_path(path, DOWNLOADING_MARKER, marker);
    // Only a real folder is looked into, since a path through a link would open a marker in
    // whatever it links to. FILE_FLAG_OPEN_REPARSE_POINT does the same for a marker that is itself
    // a link. In a folder without a marker the open fails, and the single delete_tree below does
    // the whole work.
    HANDLE held = entry_at(path) == SwapEntry::folder
                      ? CreateFileW(marker, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr)
                      : INVALID_HANDLE_VALUE;
    delete_tree(path);
    if (held != INVALID_HANDLE_VALUE) {
        // The handle must be closed before the second pass, as its missing delete sharing would
        // keep the marker, and so the folder, from being removed.
        CloseHandle(held);
        // What a program still holds stays, and so does the marker with it.
        if (only_marker_left(path)) delete_tree(path);
    }
    // Success is judged by what is still there, not by what delete_tree met on its way.
    return entry_at(path) == SwapEntry::absent;
}

uint32_t make_folder(void* context, OwnJavaPlace place) {
    wchar_t path[PATH_CAPACITY];
    place_path(context, place, nullptr, path);
    // An existing folder makes CreateDirectoryW fail with ERROR_ALREADY_EXISTS, so 0 tells the
    // caller that this call made the folder and that it did not merely find one.
    if (!CreateDirectoryW(path, nullptr)) return GetLastError();
    return entry_at(path) == SwapEntry::folder ? 0 : ERROR_ALREADY_EXISTS;
}

// A folder or a link under that name does not count as the file.
bool has_file(void* context, OwnJavaPlace folder, const char* inner) {
    wchar_t path[PATH_CAPACITY];
    place_path(context, folder, inner, path);
    DWORD attributes = GetFileAttributesW(path);
    return attributes != INVALID_FILE_ATTRIBUTES &&
           !(attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT));
}

// nbytes must fit in a DWORD, because the cast below would drop the higher bits.
uint32_t write_file(void* context, OwnJavaPlace place, const char* inner, const char* bytes,
                    size_t nbytes) {
    wchar_t path[PATH_CAPACITY];
    place_path(context, place, inner, path);
    return replace_small_file(path, bytes, static_cast<DWORD>(nbytes));
}

uint32_t remove_file(void* context, OwnJavaPlace place, const char* inner) {
    wchar_t path[PATH_CAPACITY];
    place_path(context, place, inner, path);
    return remove_name(path);
}

// Reads at most capacity - 1 bytes and ends them with a NUL, so capacity must be at least 1. A
// longer file is cut there and still counts as read: with a capacity of 4096, a file of 5000 bytes
// gives 4095. On failure nbytes_ret is left untouched, while out may already hold part of the
// file.
bool read_file(void* context, OwnJavaPlace place, char* out, size_t capacity, size_t* nbytes_ret) {
    wchar_t path[PATH_CAPACITY];
    place_path(context, place, nullptr, path);
    HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    BY_HANDLE_FILE_INFORMATION info;
    // The check is made on the open handle and not on the path, so it holds for the very file that
    // is read even if the name is replaced meanwhile.
    bool plain =
        GetFileInformationByHandle(file, &info) &&
        !(info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY));
    size_t done = 0;
    while (plain && done + 1 < capacity) {
        DWORD got = 0;
        // The loop condition keeps done below capacity - 1, so the difference cannot wrap around
        // and want is at least 1; a read of 0 bytes therefore means the end of the file.
        DWORD want = capacity - 1 - done > 65536 ? 65536 : static_cast<DWORD>(capacity - 1 - done);
        if (!ReadFile(file, out + done, want, &got, nullptr)) plain = false;
        if (got == 0) break;
        done += got;
    }
    CloseHandle(file);
    if (!plain) return false;
    out[done] = '\0';
    *nbytes_ret = done;
    return true;
}

bool read_marker(void* context, OwnJavaPlace folder, const char* key, char* value,
                 size_t capacity) {
    wchar_t path[PATH_CAPACITY];
    place_path(context, folder, nullptr, path);
    return read_marker_value(path, key, value, capacity);
}

bool java_runs(void* context, OwnJavaPlace folder) {
    wchar_t path[PATH_CAPACITY];
    place_path(context, folder, nullptr, path);
    return java_runs_here(path);
}

const wchar_t* reason_text(OwnJavaReason reason) {
    switch (reason) {
    case OwnJavaReason::none:
        break;
    case OwnJavaReason::does_not_run:
        return L"it does not run here";
    case OwnJavaReason::started_twice:
        return L"it was started twice and the server never came up";
    case OwnJavaReason::earlier_start_ended:
        return L"an earlier start was ended while it took it back";
    }
    return L"";
}

// Turns one engine event into at most one log line. The place of the note supplies the path in the
// text; release and before are narrow strings and so need %hs, whereas paths and error texts take
// %ls. The switch has no default, so an event without a case would pass silently.
void note(void* context, const OwnJavaNote& n) {
    wchar_t at[PATH_CAPACITY];
    place_path(context, n.place, nullptr, at);
    const wchar_t* error = system_error_text(n.error);
    switch (n.event) {
    case OwnJavaEvent::put_back_failed:
        provisioning_log(L"MavroMFT's Java before the last update could not be put back from %ls "
                         L"(%ls); the swap waits until it can",
                         at, error);
        break;
    case OwnJavaEvent::staged_is_link:
        provisioning_log(L"%ls is a link, not a folder: it is not put in place, and what it "
                         L"links to is left alone",
                         at);
        break;
    case OwnJavaEvent::link_left:
        provisioning_log(L"%ls is a link and could not be removed as a link; it is left where it "
                         L"is, and what it links to is left alone",
                         at);
        break;
    case OwnJavaEvent::link_removed:
        provisioning_log(L"%ls was a link where the own Java keeps its files: the link is "
                         L"removed, and what it linked to is left alone",
                         at);
        break;
    case OwnJavaEvent::waits_in_use:
        break; // the moves wait on Windows
    case OwnJavaEvent::waits_spare:
        provisioning_log(L"MavroMFT's new Java (Temurin %hs) waits: %ls could not be "
                         L"removed. The server tries again in its next update window",
                         n.release, at);
        break;
    case OwnJavaEvent::spare_left:
        provisioning_log(L"%ls could not be removed; it is left where it is, and the next free "
                         L"name is used instead",
                         at);
        break;
    case OwnJavaEvent::waits_state_not_written:
        provisioning_log(L"MavroMFT's new Java (Temurin %hs) waits: %ls could not be written "
                         L"(%ls)",
                         n.release, at, error);
        break;
    case OwnJavaEvent::waits_not_moved_aside:
        provisioning_log(L"MavroMFT's new Java (Temurin %hs) waits: %ls could not be moved aside "
                         L"(%ls); a process may still run from it. The server tries again in its "
                         L"next update window",
                         n.release, at, error);
        break;
    case OwnJavaEvent::not_put_in_place:
        provisioning_log(
            L"MavroMFT's new Java could not be put in place (%ls); the Java before it is used",
            error);
        break;
    case OwnJavaEvent::put_in_place:
        provisioning_log(L"MavroMFT's own Java: Temurin %hs is put in place (before it: %hs)",
                         n.release, n.before);
        break;
    case OwnJavaEvent::take_back_stuck:
        provisioning_log(L"MavroMFT's new Java could not be taken back out (%ls): %ls could not "
                         L"be moved (%ls); it stays in use",
                         reason_text(n.reason), at, error);
        break;
    case OwnJavaEvent::taken_back:
        provisioning_log(
            L"MavroMFT's new Java was taken back out (%ls); the Java before it is used",
            reason_text(n.reason));
        break;
    case OwnJavaEvent::stays_in_use:
        provisioning_log(L"MavroMFT's new Java stays in use (%ls): there is no Java before it "
                         L"to go back to",
                         reason_text(n.reason));
        break;
    case OwnJavaEvent::take_back_finished:
        provisioning_log(L"MavroMFT's new Java: the take-back an earlier start began is "
                         L"finished; %ls is used",
                         at);
        break;
    }
}

} // namespace

// Copies the folder as it is chosen at this moment; a later choice reaches this WinOwnJava only
// through another call.
void locate_own_java(WinOwnJava* own) {
    lstrcpynW(own->folder, own_java_folder(), PATH_CAPACITY);
}

// Widening char by char is enough as long as the place names are plain ASCII.
void own_java_path(const WinOwnJava& own, OwnJavaPlace place, wchar_t* out) {
    char name[OWN_JAVA_NAME_CAPACITY];
    own_java_name_text(place, name);
    wchar_t wide[OWN_JAVA_NAME_CAPACITY];
    for (size_t i = 0; i < sizeof name; ++i)
        wide[i] = static_cast<wchar_t>(name[i]);
    resolve_path(own.folder, wide, out);
}

OwnJavaActions win_own_java_actions(WinOwnJava* own) {
    OwnJavaActions actions = {};
    actions.context = own;
    actions.rules = {SwapLineForm::scan, "", "?", true};
    actions.look = look;
    actions.move = move;
    actions.remove_tree = remove_tree_at;
    actions.make_folder = make_folder;
    actions.write_file = write_file;
    actions.has_file = has_file;
    actions.remove_file = remove_file;
    actions.read_file = read_file;
    actions.read_marker = read_marker;
    actions.java_runs = java_runs;
    // No hook here: a Java that is still in use shows itself as a failing move, which is tried
    // again as often as the engine's retries allow.
    actions.java_free = nullptr;
    actions.note = note;
    return actions;
}
