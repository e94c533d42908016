// The own Java's update swap at server starts: a Java staged by the
// application in Java.new is put in place, the starts on it are counted in
// Java.swap, and it is taken back out when it does not run or the server
// did not come up on it twice.
#pragma once

#include <string>

// Both run the engine of common/own_java_swap.h, which first repairs what a
// start that was killed mid-way left.

// Puts a ready Java.new in place once no process runs from Java, and tries
// it out; one that does not run is taken back out at once.
// java_folder holds Java and its update files (the app folder, or this user's
// own folder); the log is the one of log_folder.
void apply_staged_java(const std::string& java_folder, const std::string& launcher_path,
                       const std::string& log_folder);

// Counts a start on a freshly placed Java; the third takes it back out (Java
// becomes Java.bad, Java.old becomes Java).
void count_swap_start(const std::string& java_folder, const std::string& log_folder);

// A process other than this one runs from the app's Java folder, or another
// instance of the launcher runs.
bool java_folder_in_use(const std::string& launcher_path, const std::string& app_folder);

// The text with each of \ . ^ $ | ? * + ( ) [ ] { } escaped by a backslash.
std::string escape_regex(const std::string& text);

// The folder holds a Java home whose bin/java -version succeeds.
bool java_runs_here(const std::string& folder);
