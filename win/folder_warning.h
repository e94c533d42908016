// install and status: a warning when a folder the service runs Java from can
// be changed by others than administrators.
#pragma once

// Checks the program folder, the working folder and its Java folder (when
// there is one) and prints one warning line for each that others may write.
void warn_about_writable_folders();
