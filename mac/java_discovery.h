// Which Java the launcher starts: the places tried in order, the version a
// home declares, and the message when none fits.
#pragma once

#include "mac/bundle.h"
#include "mac/key_value.h"

#include <string>
#include <vector>

// A feature version of 0 means unknown.
constexpr unsigned kUnknownJavaVersion = 0;

// The Java home that a path names: the path itself, its Contents/Home, or
// the home above a bin/java. False when none holds the launcher library.
bool resolve_java_home(const std::string& path, std::string& home_out);

// The feature version from the JAVA_VERSION= line of a release file's text.
unsigned parse_release_feature(const std::string& release_text);
// parse_release_feature of the home's release file; unknown when unreadable.
unsigned read_release_feature(const std::string& home);

// Whether the home's launcher library has a slice for this program's
// processor. False only when its header names other processors alone;
// processors_out then names them ("x86_64", "x86_64, i386"). A header that
// cannot be read is left to the loader.
bool java_runs_here(const std::string& home, std::string& processors_out);

// The home in the candidate folder, or false; a Java for other processors
// is passed over with a log line. A known version below the
// requirement ends the process.
bool check_java_candidate(const std::string& folder, const std::string& words,
                          const std::string& app_folder, std::string& home_out);

// The home that /usr/libexec/java_home prints for the arguments, or false.
bool query_java_home_tool(const std::vector<std::string>& args, std::string& home_out);

struct RejectedJava {
    std::string home;
    std::string sentence;
};

// The final message when no Java fits; it advises the Java folder in
// java_folder, the one this user can write.
std::string no_java_message(const std::vector<RejectedJava>& rejected,
                            const std::string& java_folder);

// The Java home to start, or a fatal report.
std::string find_mac_java(const KeyValueList& settings, const BundlePaths& paths);
