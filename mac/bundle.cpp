#include "mac/bundle.h"

#include "mac/app_identity.h"
#include "mac/dialogs.h"
#include "mac/files.h"
#include "mac/platform.h"
#include "mac/text.h"
#include "mac/tool_runner.h"

#include <cstdlib>

BundleResult bundle_from_launcher_path(const std::string& launcher_path, BundlePaths& paths_out) {
    std::string macos, contents, bundle, app_folder;
    if (!parent_path(launcher_path, macos) || !parent_path(macos, contents) ||
        !parent_path(contents, bundle))
        return bundle_not_inside_app;
    paths_out.launcher_path = launcher_path;
    paths_out.bundle_path = bundle;
    if (!parent_path(bundle, app_folder)) return bundle_no_folder;
    paths_out.app_folder = app_folder;
    return bundle_ok;
}

BundlePaths locate_bundle() {
    std::string raw;
    std::string launcher;
    int error = platform_executable_path(raw);
    if (error == 0) error = canonical_path(raw, launcher);
    if (error != 0)
        fail_cannot_start(
            "", format_message("Cannot find the launcher's path: {}", {os_error_text(error)}));
    BundlePaths paths;
    switch (bundle_from_launcher_path(launcher, paths)) {
    case bundle_not_inside_app:
        fail_cannot_start("",
                          format_message("{} is not inside an app.", {to_valid_utf8(launcher)}));
    case bundle_no_folder:
        fail_cannot_start("", "The app has no folder.");
    case bundle_ok:
        break;
    }
    return paths;
}

std::vector<std::string> user_arguments(const std::vector<std::string>& process_args) {
    std::vector<std::string> args;
    for (size_t i = 1; i < process_args.size(); ++i)
        if (process_args[i].compare(0, 5, "-psn_") != 0) args.push_back(process_args[i]);
    return args;
}

bool is_server_start(const std::vector<std::string>& user_args) {
    return !user_args.empty() && (user_args[0] == "-d" || user_args[0] == "-dmz");
}

bool is_translocated(const std::string& bundle_path) {
    return to_valid_utf8(bundle_path).find("/AppTranslocation/") != std::string::npos;
}

std::string translocation_message(const std::string& bundle_path) {
    return format_message(
        "macOS runs {}.app from a temporary read-only copy, as it came from a download and was "
        "not moved ({}).\n\nMove the {} folder with the Finder, or run this in Terminal and open "
        "the app again:\nxattr -dr com.apple.quarantine <the {} folder>",
        {kAppName, to_valid_utf8(bundle_path), kAppName, kAppName});
}

Translocation translocation_step(const std::string& bundle_path,
                                 bool (*original_of)(const std::string&, std::string&),
                                 bool self_contained, bool relaunched, std::string& original_out) {
    // A self-contained app reads nothing beside its bundle, so a read-only
    // copy of it works as well as the original.
    if (self_contained || !is_translocated(bundle_path)) return Translocation::none;
    if (!original_of(bundle_path, original_out)) return Translocation::original_unknown;
    // The system names an untranslocated bundle as itself; reopening it would
    // start this same check again in a new instance, without end.
    if (same_path(original_out, bundle_path)) return Translocation::none;
    return relaunched ? Translocation::again : Translocation::relaunch;
}

bool take_relaunch_mark() {
    const char* mark = getenv(kRelaunchMarkVariable);
    bool relaunched = mark && *mark;
    unsetenv(kRelaunchMarkVariable);
    return relaunched;
}

std::string quarantine_stuck_message(const std::string& original_bundle) {
    return format_message(
        "macOS runs {}.app from a temporary read-only copy, and the quarantine mark of {} could "
        "not be removed (it may be on a read-only volume or belong to another user).\n\nCopy "
        "the {} folder into a folder of yours with the Finder and open the app from there.",
        {kAppName, to_valid_utf8(original_bundle), kAppName});
}

void relaunch_untranslocated_app(const std::string& original_bundle,
                                 const std::vector<std::string>& user_args) {
    std::string folder;
    if (!parent_path(original_bundle, folder)) folder = "/";
    remove_quarantine(jar_present(folder) ? folder : original_bundle);
    // Opened with the mark still on, the app would be translocated again.
    if (has_quarantine(original_bundle))
        fail_cannot_start(folder, quarantine_stuck_message(original_bundle));
    std::vector<std::string> args = {"-n", "--env", std::string(kRelaunchMarkVariable) + "=1",
                                     original_bundle, "--args"};
    args.insert(args.end(), user_args.begin(), user_args.end());
    if (tool_succeeded(run_tool_passthrough("/usr/bin/open", args))) exit(0);
    fail_cannot_start(folder, format_message("Cannot open {}.", {to_valid_utf8(original_bundle)}));
}

bool has_quarantine(const std::string& path) {
    return platform_has_quarantine(path);
}

void remove_quarantine(const std::string& path) {
    run_tool_passthrough("/usr/bin/xattr", {"-dr", "com.apple.quarantine", path});
}

bool jar_present(const std::string& folder) {
    return is_regular_file(join_path(folder, kJarName));
}

std::string bundle_jar_path(const std::string& bundle_path) {
    return join_path(join_path(bundle_path, "Contents/app"), kJarName);
}

std::string jar_argument(const BundlePaths& paths) {
    return paths.jar.empty() ? std::string(kJarName) : paths.jar;
}

std::string own_java_folder(const BundlePaths& paths) {
    return paths.java_folder.empty() ? paths.app_folder : paths.java_folder;
}

QuarantineAction quarantine_action(bool quarantined, bool jar_is_present) {
    if (!quarantined) return QuarantineAction::none;
    return jar_is_present ? QuarantineAction::whole_folder : QuarantineAction::app_only;
}
