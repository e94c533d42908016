#include "win/command_line.h"

#include <wchar.h>

#include "common/memory_rule.h"
#include "common/own_java_names.h"
#include "common/product_version.h"
#include "provisioning/discovery.h"
#include "provisioning/failure_report.h"
#include "provisioning/install.h"
#include "provisioning/install_lock.h"
#include "provisioning/own_java_folder.h"
#include "provisioning/swap.h"
#include "win/jar_copy.h"
#include "win/log.h"
#include "win/per_user_folder.h"
#include "win/profile.h"
#include "win/service_report.h"
#include "win/settings.h"
#include "win_base/paths.h"
#include "win_base/text.h"

namespace {

constexpr int HEAP_OPTION_CAPACITY = 64;

// The file name of a path: after its last backslash, or after its last slash
// when it has no backslash, or the whole text.
const wchar_t* file_name_of(const wchar_t* path) {
    const wchar_t* cut = wcsrchr(path, L'\\');
    if (!cut) cut = wcsrchr(path, L'/');
    return cut ? cut + 1 : path;
}

// The jars whose start comes with an own Java kept up to date.
bool manages_own_java(const wchar_t* jar_setting) {
    const wchar_t* name = file_name_of(jar_setting);
    return _wcsicmp(name, L"MavroLauncher.jar") == 0 || _wcsicmp(name, L"MavroBalance.jar") == 0;
}

} // namespace

void append_to_command_line(wchar_t* command_line, const wchar_t* text) {
    size_t length = wcslen(command_line);
    const size_t last = JAVA_COMMAND_LINE_CAPACITY - 1;
    while (length < last && *text)
        command_line[length++] = *text++;
    command_line[length] = L'\0';
}

void memory_heap_option(const wchar_t* memory, wchar_t* option) {
    option[0] = L'\0';
    MemorySetting setting = parse_memory_setting(memory);
    switch (setting.kind) {
    case MemoryKind::none:
        return;
    case MemoryKind::ignored:
        log_line(L"Ignored memory=%ls (use a number of MB like 512, or a percentage like 60%%)",
                 memory);
        return;
    case MemoryKind::megabytes:
        print_text(option, HEAP_OPTION_CAPACITY, L" -Xmx%lum", setting.number);
        return;
    case MemoryKind::percent: {
        MEMORYSTATUSEX status = {};
        status.dwLength = sizeof status;
        uint64_t physical_mb = GlobalMemoryStatusEx(&status) ? status.ullTotalPhys >> 20 : 0;
        uint64_t heap = heap_megabytes(setting.number, physical_mb);
        log_line(L"memory=%ls: %lu%% of %lu MB physical RAM = %lu MB", memory, setting.number,
                 static_cast<unsigned long>(physical_mb), static_cast<unsigned long>(heap));
        if (percent_gives_heap(setting.number, physical_mb)) {
            print_text(option, HEAP_OPTION_CAPACITY, L" -Xmx%lum",
                       static_cast<unsigned long>(heap));
        }
        return;
    }
    }
}

void compose_java_command(const JavaCommandParts& parts, wchar_t* command_line) {
    command_line[0] = L'\0';
    append_quoted_argument(command_line, JAVA_COMMAND_LINE_CAPACITY, parts.executable);
    if (parts.java_params[0]) {
        append_to_command_line(command_line, L" ");
        append_to_command_line(command_line, parts.java_params);
    }
    // Naming the flag in java_params in any way replaces the launcher's choice.
    if (!wcsstr(parts.java_params, L"UseBASE64Intrinsics"))
        append_to_command_line(command_line, L" -XX:-UseBASE64Intrinsics");
    append_to_command_line(command_line, parts.heap_option);
    if (!parts.application_start)
        append_to_command_line(command_line, L" -Dmavromft.launcher=" LAUNCHER_VERSION_TEXT);
    if (parts.own_java_folder && parts.own_java_folder[0]) {
        wchar_t property[PATH_CAPACITY + 64];
        print_text(property, L"-D%ls=%ls", OWN_JAVA_FOLDER_PROPERTY_WIDE.text,
                   parts.own_java_folder);
        append_quoted_argument(command_line, JAVA_COMMAND_LINE_CAPACITY, property);
    }
    if (parts.main_class[0]) {
        append_to_command_line(command_line, L" -cp");
        append_quoted_argument(command_line, JAVA_COMMAND_LINE_CAPACITY, parts.jar);
        append_to_command_line(command_line, L" ");
        append_to_command_line(command_line, parts.main_class);
    } else {
        append_to_command_line(command_line, L" -jar");
        append_quoted_argument(command_line, JAVA_COMMAND_LINE_CAPACITY, parts.jar);
    }
    if (parts.launch_params[0]) {
        append_to_command_line(command_line, L" ");
        append_to_command_line(command_line, parts.launch_params);
    }
}

void prepare_java_command(bool application_start, wchar_t* command_line) {
    clear_provisioning_failure();

    bool provisions = manages_own_java(settings.jar) && !settings.java[0];
    // A user's own start may keep its Java in a folder of that user; the
    // service keeps it where an administrator set the service up.
    wchar_t per_user[PATH_CAPACITY];
    bool per_user_allowed =
        provisions && profile.application && !running_as_service() && per_user_folder(per_user);
    OwnJavaFolderChoice place = choose_own_java_folder(per_user_allowed ? per_user : nullptr);
    const wchar_t* java_folder_told =
        per_user_allowed && place != OwnJavaFolderChoice::nowhere ? own_java_folder() : nullptr;
    if (provisions) {
        // Another start in this folder may be halfway through the same steps;
        // what it leaves is looked at only once it is done.
        HANDLE lock = nullptr;
        if ((place == OwnJavaFolderChoice::working_folder ||
             place == OwnJavaFolderChoice::per_user) &&
            take_install_lock(profile.application, &lock) == InstallLockResult::held) {
            if (!application_start) {
                apply_staged_java();
                count_swap_start();
            }
            install_own_java(profile.application);
            release_install_lock(lock);
        }
    }

    wchar_t executable[PATH_CAPACITY];
    find_java(settings.java, application_start, executable);

    wchar_t jar[PATH_CAPACITY];
    resolve_path(settings.working_dir, settings.jar, jar);
    wchar_t jar_used[PATH_CAPACITY];
    const wchar_t* resolved_name = wcsrchr(jar, L'\\');
    resolved_name = resolved_name ? resolved_name + 1 : jar;
    if (_wcsicmp(resolved_name, L"MavroLauncher.jar") == 0)
        copy_launcher_jar(jar, jar_used);
    else
        wcscpy(jar_used, jar);

    wchar_t heap_option[HEAP_OPTION_CAPACITY];
    memory_heap_option(settings.memory, heap_option);

    JavaCommandParts parts = {
        executable, settings.java_params,   heap_option,     application_start, settings.main_class,
        jar_used,   settings.launch_params, java_folder_told};
    compose_java_command(parts, command_line);
}
