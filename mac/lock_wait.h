// How a start waits for Java.lock that another start holds.
#pragma once

#include <string>

// Waits until the flock on the descriptor is had: 0, or -1 with errno. An
// interactive start that still waits after a moment shows the download
// notice's waiting text; Quit there ends the process with exit code 0
// (logged under log_folder).
int wait_for_install_lock(int lock_fd, const std::string& log_folder, bool interactive);
