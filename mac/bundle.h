// Where the launcher runs from: its bundle and app folder, its arguments,
// App Translocation and the quarantine mark.
#pragma once

#include <string>
#include <vector>

struct BundlePaths {
    std::string launcher_path; // canonical path of the executable
    std::string bundle_path;   // third ancestor: executable, MacOS, Contents, bundle
    std::string app_folder;    // parent of the bundle; the working directory
    // Set once the run knows its layout (main_flow):
    std::string jar;         // what -jar names; empty: MavroTest.jar in the app folder
    std::string java_folder; // holds Java, Java.new, Java.lock; empty: the app folder
};

// What -jar names and where the own Java lives, with the defaults above.
std::string jar_argument(const BundlePaths& paths);
std::string own_java_folder(const BundlePaths& paths);

enum BundleResult { bundle_ok, bundle_not_inside_app, bundle_no_folder };

// Bundle and app folder from a canonical launcher path; no file is looked at.
BundleResult bundle_from_launcher_path(const std::string& launcher_path, BundlePaths& paths_out);

// The executable's canonical path, bundle and app folder, or a fatal report.
BundlePaths locate_bundle();

// The process arguments without the program path and without "-psn_" ones.
std::vector<std::string> user_arguments(const std::vector<std::string>& process_args);

// The first user argument is "-d" or "-dmz".
bool is_server_start(const std::vector<std::string>& user_args);

bool is_translocated(const std::string& bundle_path);
std::string translocation_message(const std::string& bundle_path);

// What App Translocation asks of this start. original_of is the system's
// answer for the bundle's original place (false when it names none); it is
// asked only for a path that looks translocated. With relaunch,
// original_out holds the place to reopen. A self-contained app runs where it
// is; an instance that a relaunch opened and that is translocated again gets
// `again`, not a second relaunch.
enum class Translocation { none, relaunch, original_unknown, again };
Translocation translocation_step(const std::string& bundle_path,
                                 bool (*original_of)(const std::string&, std::string&),
                                 bool self_contained, bool relaunched, std::string& original_out);

// Whether this instance was opened by a relaunch; the mark is taken out of
// the environment, so that Java and what it starts do not inherit it.
bool take_relaunch_mark();

// Why the original app cannot be opened instead of the copy: its quarantine
// mark stayed after xattr -dr.
std::string quarantine_stuck_message(const std::string& original_bundle);

// Takes the quarantine mark off the original app (its folder with the jar),
// asks again whether it is gone, and reopens it through open with the relaunch
// mark, then exits 0; a mark that stayed or a failed open is reported.
[[noreturn]] void relaunch_untranslocated_app(const std::string& original_bundle,
                                              const std::vector<std::string>& user_args);

bool has_quarantine(const std::string& path);
// Runs xattr -dr on the path; its outcome is not looked at.
void remove_quarantine(const std::string& path);

// MavroTest.jar in the folder is a regular file.
bool jar_present(const std::string& folder);

// Contents/app/MavroTest.jar of a self-contained app.
std::string bundle_jar_path(const std::string& bundle_path);

// What to take the quarantine mark off, by whether the app has it and the jar
// lies next to it.
enum class QuarantineAction { none, whole_folder, app_only };
QuarantineAction quarantine_action(bool quarantined, bool jar_is_present);
