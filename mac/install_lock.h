// One installer at a time per own-Java folder: the lock that a start holds while
// it looks at and changes Java, Java.new, Java.old, Java.bad and
// Java.download. It is an flock on Java.lock, which the kernel drops when its
// holder ends, however it ends. Having the file open holds nothing, and only
// this user can open it.
#pragma once

#include <string>

// Takes the lock of the own-Java folder (the app folder, or this user's own
// folder), logging under log_folder, and waiting (and logging that when the wait
// begins and again each minute) while another start holds it. A lock file
// that others could open is replaced first. The descriptor is close-on-exec, so no tool and no
// program started from the launcher holds it. -1 when the lock cannot be had
// (logged); the caller then leaves the Java folders alone. An interactive
// start shows a notice while it waits, from which the user may quit.
int take_install_lock(const std::string& java_folder, const std::string& log_folder,
                      bool interactive);

// Removes Java.lock and lets go of it; before the JVM starts.
void release_install_lock(const std::string& java_folder, int lock_fd);
