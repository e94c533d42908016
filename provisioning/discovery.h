// Which Java the launcher runs: the probes of a Java installation, the check
// whether the system already has a usable Java, and the final choice of the
// executable at the head of the Java command line.
#pragma once
#include <windows.h>
#include <stddef.h>

constexpr DWORD VERSION_PROBE_SECONDS = 30;
constexpr DWORD RUNS_HERE_PROBE_SECONDS = 60;

// Feature version of the Java at `java_exe` (a ...\bin\java.exe): the home's
// `release` file when it names JAVA_VERSION, else a `-version` probe. 0 when
// unknown.
int java_feature_version(const wchar_t* java_exe);

// Whether `java_home`\bin\java.exe exists and `-version` ends with 0 in time.
bool java_runs_here(const wchar_t* java_home);

// Whether the first system Java (JAVA_HOME, JAVA_PATH, then the folders of
// PATH) has a usable feature version. Only that first candidate is probed.
bool has_usable_system_java();

// The executable for the Java command line (PATH_CAPACITY units): the `java`
// setting when it is set, resolved against the working folder; else the own
// Java of the working folder, then the one of the own-Java folder chosen for
// this user (provisioning/own_java_folder.h); else never a
// bare name that process creation would search for: the last choices are the
// name found in the folders of PATH, then the name in the system folder. The
// application start runs javaw.exe, everything else java.exe.
void find_java(const wchar_t* java_setting, bool application_start, wchar_t* executable);
