// The Java command line: prepared afresh from the settings before every start
// of Java.
#pragma once
#include <wchar.h>

// UTF-16 units including the terminator.
constexpr int JAVA_COMMAND_LINE_CAPACITY = 32768;

// Runs the provisioning steps that the settings call for, chooses the Java
// executable and fills `command_line` (JAVA_COMMAND_LINE_CAPACITY units).
// Never fails: problems are logged and a command line is always produced.
// `application_start` is the GUI profile's interactive start (javaw.exe).
void prepare_java_command(bool application_start, wchar_t* command_line);

// Appends raw text to `command_line` as it stands, cut to what fits.
void append_to_command_line(wchar_t* command_line, const wchar_t* text);

// What goes into a Java command line, in the order it is composed.
struct JavaCommandParts {
    const wchar_t* executable;    // quoted
    const wchar_t* java_params;   // raw, may be empty
    const wchar_t* heap_option;   // " -Xmx...m" or empty
    bool application_start;       // no launcher property
    const wchar_t* main_class;    // raw; empty runs the jar with -jar
    const wchar_t* jar;           // quoted
    const wchar_t* launch_params; // raw, may be empty
    // The own Java's folder for the application, quoted as one system
    // property before -jar or -cp; null or empty: no property.
    const wchar_t* own_java_folder;
};

// command_line has room for JAVA_COMMAND_LINE_CAPACITY units.
void compose_java_command(const JavaCommandParts& parts, wchar_t* command_line);

// The heap option that the `memory` setting asks for (64 units), logging the
// percentage line or the "Ignored memory=" line; empty when none.
void memory_heap_option(const wchar_t* memory, wchar_t* option);
