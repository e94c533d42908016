// The launcher's one run, from its own path to the JVM.
#pragma once

// The whole start; ends the process (fatal report, relaunch, or JVM exit).
[[noreturn]] void run_mac_launcher();

// What main does. Once JLI_Launch has been called, an entry only hands the
// vector it got to JLI_Launch again: macOS' Java launcher library calls main
// a second time on the thread it starts for the application.
int mac_launcher_main(int argc, char** argv);
