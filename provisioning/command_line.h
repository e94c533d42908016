// The Java command line: prepared afresh from the settings before every start
// of Java, including the per-run copy of the launcher jar that Java runs.
#pragma once
#include <wchar.h>

// UTF-16 units including the terminator.
constexpr int JAVA_COMMAND_LINE_CAPACITY = 32768;

// Runs the provisioning steps that the settings call for, chooses the Java
// executable and fills `command_line` (JAVA_COMMAND_LINE_CAPACITY units).
// Never fails: problems are logged and a command line is always produced.
// `application_start` is the GUI profile's interactive start (javaw.exe).
void prepare_java_command(bool application_start, wchar_t* command_line);

// Deletes the jar copy made by the last preparation, if any. Called once the
// Java process of that start has ended, or when the start is given up.
void delete_launcher_jar_copy();

// Appends raw text to `command_line` as it stands, cut to what fits.
void append_to_command_line(wchar_t* command_line, const wchar_t* text);
