#include "provisioning/discovery.h"

#include <wchar.h>

#include "common/java_version.h"
#include "common/own_java_names.h"
#include "common/search_path.h"
#include "provisioning/host.h"
#include "provisioning/policy_marker.h"
#include "provisioning/run_and_capture.h"
#include "provisioning/working_folder.h"
#include "win_base/paths.h"
#include "win_base/text.h"

namespace {

constexpr size_t JAVA_VERSION_CAPACITY = 64;  // 63 bytes of the release file's value
constexpr DWORD SEARCH_PATH_CAPACITY = 32767; // the longest value an environment variable has
// Looked at in this order; only the first that names an existing Java counts.
const wchar_t* const JAVA_VARIABLES[] = {L"JAVA_HOME", L"JAVA_PATH"};

// Cuts `path` at its last backslash; unchanged when it has none.
void cut_last_component(wchar_t* path) {
    wchar_t* slash = wcsrchr(path, L'\\');
    if (slash) *slash = L'\0';
}

// Whether the environment variable is set, with its value (PATH_CAPACITY units).
bool read_environment(const wchar_t* name, wchar_t* value) {
    DWORD n = GetEnvironmentVariableW(name, value, PATH_CAPACITY);
    return n > 0 && n < static_cast<DWORD>(PATH_CAPACITY);
}

// Looks `name` up in the absolute folders of PATH alone. SearchPathW's
// default order, like process creation given a bare name, tries the
// launcher's folder and the current folder first, and a relative or empty
// entry of PATH means the current folder again: anybody who may write there
// could leave a java.exe for the service to run.
bool find_on_search_path(const wchar_t* name, wchar_t* found) {
    static wchar_t search_path[SEARCH_PATH_CAPACITY];
    DWORD n = GetEnvironmentVariableW(L"PATH", search_path, SEARCH_PATH_CAPACITY);
    if (n == 0 || n >= SEARCH_PATH_CAPACITY) return false;
    const wchar_t* folder = nullptr;
    size_t length = 0;
    for (const wchar_t* cursor = search_path;
         next_absolute_path_entry(&cursor, &folder, &length);) {
        // A folder whose file name would not fit is passed over, never cut.
        if (length + 1 + wcslen(name) >= static_cast<size_t>(PATH_CAPACITY)) continue;
        wmemcpy(found, folder, length);
        if (folder[length - 1] != L'\\' && folder[length - 1] != L'/') found[length++] = L'\\';
        wcscpy(found + length, name);
        if (is_existing_file(found)) return true;
    }
    return false;
}

// `java_home` + "\\bin\\" + `name`, cut to PATH_CAPACITY units.
void join_bin_program(const wchar_t* java_home, const wchar_t* name, wchar_t* out) {
    wchar_t bin[PATH_CAPACITY];
    join_path(java_home, L"bin", bin);
    join_path(bin, name, out);
}

// The first system Java called `name` (java.exe or javaw.exe), in the order
// of the search: below JAVA_HOME, then JAVA_PATH, then in the absolute
// folders of PATH. A variable's path is resolved against the working folder
// as the start would resolve it: the path that runs is the one checked.
bool find_system_java(const wchar_t* name, wchar_t* found) {
    for (const wchar_t* variable : JAVA_VARIABLES) {
        wchar_t value[PATH_CAPACITY];
        if (!read_environment(variable, value)) continue;
        wchar_t composed[PATH_CAPACITY];
        join_bin_program(value, name, composed);
        resolve_path(provisioning_host.working_dir, composed, found);
        if (is_existing_file(found)) return true;
    }
    return find_on_search_path(name, found);
}

void probe_command(const wchar_t* java_exe, wchar_t* command) {
    command[0] = L'\0';
    append_quoted_argument(command, PROBE_COMMAND_CAPACITY, java_exe);
    size_t n = wcslen(command);
    const wchar_t* option = L" -version";
    if (n + wcslen(option) < static_cast<size_t>(PROBE_COMMAND_CAPACITY)) wcscat(command, option);
}

} // namespace

int java_feature_version(const wchar_t* java_exe) {
    wchar_t release[PATH_CAPACITY];
    wcsncpy(release, java_exe, PATH_CAPACITY - 1);
    release[PATH_CAPACITY - 1] = L'\0';
    cut_last_component(release);
    cut_last_component(release);
    wcsncat(release, L"\\release", PATH_CAPACITY - 1 - wcslen(release));

    // An empty JAVA_VERSION still counts: the file has spoken, no probe.
    char version[JAVA_VERSION_CAPACITY];
    if (read_key_value(release, "JAVA_VERSION", version, sizeof version))
        return feature_version_from_text(version);

    wchar_t command[PROBE_COMMAND_CAPACITY];
    probe_command(java_exe, command);
    char output[PROBE_OUTPUT_CAPACITY];
    if (run_and_capture(command, VERSION_PROBE_SECONDS, output, sizeof output) != 0) return 0;
    const char* text = find_version_in_probe_output(output);
    return text ? feature_version_from_text(text) : 0;
}

bool java_runs_here(const wchar_t* java_home) {
    wchar_t java_exe[PATH_CAPACITY];
    join_path(java_home, L"bin\\java.exe", java_exe);
    if (!is_existing_file(java_exe)) return false;
    wchar_t command[PROBE_COMMAND_CAPACITY];
    probe_command(java_exe, command);
    return run_and_capture(command, RUNS_HERE_PROBE_SECONDS, nullptr, 0) == 0;
}

bool has_usable_system_java() {
    wchar_t candidate[PATH_CAPACITY];
    return find_system_java(L"java.exe", candidate) &&
           is_usable_java_feature(java_feature_version(candidate));
}

void find_java(const wchar_t* java_setting, bool application_start, wchar_t* executable) {
    const wchar_t* name = application_start ? L"javaw.exe" : L"java.exe";
    if (java_setting[0]) {
        resolve_path(provisioning_host.working_dir, java_setting, executable);
        return;
    }

    // The working folder's own Java, then the one in the folder chosen for
    // this user when that is another.
    wchar_t own_java[2][PATH_CAPACITY];
    working_path(OWN_JAVA_FOLDER_WIDE.text, own_java[0]);
    own_java_path(OWN_JAVA_FOLDER_WIDE.text, own_java[1]);
    for (int i = 0; i < 2; i++) {
        if (i == 1 && _wcsicmp(own_java[0], own_java[1]) == 0) break;
        // A link at Java is never the own Java: under Wine it would start
        // whatever the link leads to.
        DWORD attributes = GetFileAttributesW(own_java[i]);
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT))
            continue;
        wchar_t candidate[PATH_CAPACITY];
        join_bin_program(own_java[i], name, candidate);
        if (is_existing_file(candidate) && !has_downloading_marker(own_java[i])) {
            wcscpy(executable, candidate);
            return;
        }
    }
    if (find_system_java(name, executable)) return;
    // None anywhere: a full path that process creation takes as it is, in
    // the system folder that only administrators write to (it would look
    // there before PATH itself). Without a Java there, the start fails.
    wchar_t system_folder[PATH_CAPACITY];
    UINT n = GetSystemDirectoryW(system_folder, PATH_CAPACITY);
    if (n == 0 || n >= static_cast<UINT>(PATH_CAPACITY)) system_folder[0] = L'\0';
    join_path(system_folder, name, executable);
}
