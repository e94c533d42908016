// This user's own folders for MavroTest, used when the app brings its jar
// inside the bundle or when its folder cannot be written by this user.
#pragma once

#include <string>

// ~/Library/Application Support/MavroTest: the self-contained app's working
// folder, and the own Java's place when the app folder is not writable.
// False when this user has no home folder.
bool user_support_folder(std::string& folder_out);

// ~/Library/Logs/MavroTest: where the launcher log goes when it cannot go
// into the app folder. False when this user has no home folder.
bool user_log_folder(std::string& folder_out);

// Creates the folder (its missing parents as usual) with mode 0700 when it is
// missing; an existing folder is kept as it is. 0 or an errno value (ENOTDIR
// for something other than a folder there).
int make_private_folder(const std::string& path);

// Whether this user may create and rename entries in the folder.
bool folder_writable(const std::string& path);
