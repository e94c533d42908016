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
//   dialogs        the log, standard error and the user's dialogs
//   proxy          which proxy curl uses (proxy_entry)
//   tool_runner    the system's tools, by absolute path
//   platform       the calls that differ between macOS and Linux
//   files, text    small path, file and text helpers
#include "mac/main_flow.h"

#include "mac/app_identity.h"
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

#include <cerrno>
#include <cstdlib>
#include <unistd.h>

void run_mac_launcher() {
    BundlePaths paths = locate_bundle();
    std::vector<std::string> user_args = user_arguments(platform_process_arguments());

    std::string original;
    switch (translocation_step(paths.bundle_path, platform_untranslocated_path, original)) {
    case Translocation::none:
        break;
    case Translocation::original_unknown:
        fail_cannot_start("", translocation_message(paths.bundle_path));
    case Translocation::relaunch:
        relaunch_untranslocated_app(original, user_args);
    }

    const std::string& app = paths.app_folder;
    bool jar = jar_present(app);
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
    if (!jar)
        fail_cannot_start(app, format_message("{} is not next to the app in {}.\n\nKeep {}.app in "
                                              "the folder {} was unzipped to.",
                                              {kJarName, to_valid_utf8(app), kAppName, kAppName}));

    if (chdir(app.c_str()) != 0)
        fail_cannot_start(
            app, format_message("Cannot go to {}: {}", {to_valid_utf8(app), os_error_text(errno)}));

    KeyValueList settings = read_key_value_list(join_path(app, kSettingsFileName));

    if (lookup_key(settings, "java").empty()) {
        // Another start from this folder may be halfway through the same
        // steps; what it leaves is looked at only once it is done. The lock
        // is let go before the JVM starts, so a running app never holds it.
        int lock = take_install_lock(app);
        if (lock >= 0) {
            bool server = is_server_start(user_args);
            if (server) {
                apply_staged_java(app, paths.launcher_path);
                count_swap_start(app);
            }
            install_own_java(app, !server);
            release_install_lock(app, lock);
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
    fips_precheck(java_home, options, settings, app);
    launch_jvm(java_home, paths, options, user_args);
}

int mac_launcher_main(int argc, char** argv) {
    if (JliLaunchFn launch = launched_jli()) return call_jli_launch(launch, argc, argv);
    ignore_sigpipe();
    platform_save_arguments(argc, argv);
    run_mac_launcher();
}
