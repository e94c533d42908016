// The macOS launcher's one run, from its own path to the JVM:
//
//   main_flow      this run: bundle, settings, Java, provisioning, JVM
//   bundle         where the launcher runs from; translocation
//   key_value      the settings file and the other key=value readers
//   java_discovery which Java starts, in the order the places are tried
//   install        the own Java, when no usable one is there (install_lock,
//                  curl, openpgp_openssl, trusted_key, file_writes)
//   swap           a Java staged by the application put in place
//   jvm_start      the JVM started in this process
//   app_layout     beside its jar or self-contained; where the own Java lives
//   user_folders   this user's own folders (Application Support, Logs)
//   launcher_log   the log, in the app folder or this user's own
//   dialogs        standard error and the user's dialogs
//   lock_wait      waiting for another start that holds Java.lock
//   proxy          which proxy curl uses (proxy_entry)
//   tool_runner    the system's tools, by absolute path
//   platform       the calls that differ between macOS and Linux
//   files, text    small path, file and text helpers
#include "mac/main_flow.h"

#include "common/own_java_names.h"
#include "mac/app_identity.h"
#include "mac/app_layout.h"
#include "mac/bundle.h"
#include "mac/dialogs.h"
#include "mac/files.h"
#include "mac/install.h"
#include "mac/install_lock.h"
#include "mac/java_discovery.h"
#include "mac/jvm_start.h"
#include "mac/key_value.h"
#include "mac/platform.h"
#include "mac/swap.h"
#include "mac/text.h"
#include "mac/tool_runner.h"
#include "mac/user_folders.h"

#include <cerrno>
#include <cstdlib>
#include <unistd.h>

namespace {

// A self-contained app works in this user's own folder: the sealed bundle and
// that folder are all it reads.
BundlePaths self_contained_paths(const BundlePaths& paths) {
    use_per_user_log();
    std::string folder;
    if (!user_support_folder(folder))
        fail_cannot_start("", format_message("{} has no folder of its own: this user has no home "
                                             "folder.",
                                             {kAppName}));
    if (int error = make_private_folder(folder))
        fail_cannot_start(folder, format_message("Cannot make {}: {}",
                                                 {to_valid_utf8(folder), os_error_text(error)}));
    BundlePaths run = paths;
    run.app_folder = folder;
    run.jar = bundle_jar_path(paths.bundle_path);
    run.java_folder = folder;
    return run;
}

// The folder beside the app holds the own Java unless this user cannot write
// it; a standard user's start then keeps one in a folder of their own.
std::string choose_java_folder(const std::string& app) {
    bool has_java =
        path_exists(join_path(app, OWN_JAVA_FOLDER)) || path_exists(join_path(app, "java"));
    std::string user;
    bool known = user_support_folder(user);
    if (java_folder_choice(has_java, folder_writable(app), known) == JavaFolderChoice::app_folder)
        return app;
    if (int error = make_private_folder(user)) {
        append_log_message(
            app, format_message("{} cannot be written by this user, and {} cannot "
                                "be made ({}); Java is left as it is.",
                                {to_valid_utf8(app), to_valid_utf8(user), os_error_text(error)}));
        return app;
    }
    if (!path_exists(join_path(user, OWN_JAVA_FOLDER)))
        append_log_message(app,
                           format_message("{} cannot be written by this user, so {} keeps "
                                          "its own Java, when it needs one, in {}.",
                                          {to_valid_utf8(app), kAppName, to_valid_utf8(user)}));
    return user;
}

} // namespace

void run_mac_launcher() {
    BundlePaths paths = locate_bundle();
    std::vector<std::string> user_args = user_arguments(platform_process_arguments());
    bool relaunched = take_relaunch_mark();
    AppLayout layout = app_layout(jar_present(paths.app_folder),
                                  is_regular_file(bundle_jar_path(paths.bundle_path)));

    std::string original;
    switch (translocation_step(paths.bundle_path, platform_untranslocated_path,
                               layout == AppLayout::self_contained, relaunched, original)) {
    case Translocation::none:
        break;
    case Translocation::original_unknown:
    case Translocation::again:
        fail_cannot_start("", translocation_message(paths.bundle_path));
    case Translocation::relaunch:
        relaunch_untranslocated_app(original, user_args);
    }

    if (layout == AppLayout::self_contained) {
        paths = self_contained_paths(paths);
    } else {
        const std::string& app = paths.app_folder;
        bool jar = layout == AppLayout::beside_jar;
        bool quarantined = has_quarantine(paths.bundle_path) || has_quarantine(paths.launcher_path);
        switch (quarantine_action(quarantined, jar)) {
        case QuarantineAction::whole_folder:
            remove_quarantine(app);
            break;
        case QuarantineAction::app_only:
            remove_quarantine(paths.bundle_path);
            break;
        case QuarantineAction::none:
            break;
        }
        if (!jar) {
            // An app alone (dragged to Applications, say) is not this start's
            // to write beside.
            use_per_user_log();
            fail_cannot_start(app,
                              format_message("{} is not next to the app in {}.\n\nKeep {}.app "
                                             "in the folder {} was unzipped to.",
                                             {kJarName, to_valid_utf8(app), kAppName, kAppName}));
        }
    }

    const std::string& app = paths.app_folder;
    if (chdir(app.c_str()) != 0)
        fail_cannot_start(
            app, format_message("Cannot go to {}: {}", {to_valid_utf8(app), os_error_text(errno)}));

    KeyValueList settings = read_key_value_list(join_path(app, kSettingsFileName));

    if (lookup_key(settings, "java").empty()) {
        bool server = is_server_start(user_args);
        if (paths.java_folder.empty()) paths.java_folder = choose_java_folder(app);
        const std::string& java_folder = paths.java_folder;
        // Another start from this folder may be halfway through the same
        // steps; what it leaves is looked at only once it is done. The lock
        // is let go before the JVM starts, so a running app never holds it.
        int lock = take_install_lock(java_folder, app, !server);
        if (lock >= 0) {
            if (server) {
                apply_staged_java(java_folder, paths.launcher_path, app);
                count_swap_start(java_folder, app);
            }
            install_own_java(app, java_folder, !server);
            release_install_lock(java_folder, lock);
        }
    }

    std::string java_home = find_mac_java(settings, paths);
    std::vector<std::string> options = build_jvm_options(paths, settings, user_args);
    // No C string can carry a NUL byte to Java; cutting the option would start
    // Java with settings other than the file's.
    if (option_with_nul(options) >= 0)
        fail_cannot_start(app, format_message("java_params in {} holds a NUL character, which "
                                              "Java cannot take.",
                                              {kSettingsFileName}));
    fips_precheck(java_home, options, settings, paths);
    launch_jvm(java_home, paths, options, user_args);
}

int mac_launcher_main(int argc, char** argv) {
    if (JliLaunchFn launch = launched_jli()) return call_jli_launch(launch, argc, argv);
    ignore_sigpipe();
    platform_save_arguments(argc, argv);
    run_mac_launcher();
}
