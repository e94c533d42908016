// install and status: a warning when a folder the service runs Java from can
// be changed by others than administrators.
#pragma once

// Checks the program folder, the working folder, its Java folder and
// backup\_tmp (those that exist), and the folders just above them, and prints
// one warning line for each that others may write (or, above, empty). The
// service's account and the administrator running the command are trusted.
void warn_about_writable_folders();
