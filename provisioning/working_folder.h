// The provisioning files below the working folder of the program's settings,
// and the own Java's files below the folder chosen for them.
#pragma once

#include "win_base/paths.h"

// `name` resolved against the working folder of the program's settings; `out`
// holds PATH_CAPACITY units.
void working_path(const wchar_t* name, wchar_t* out);

// `name` (Java, Java.new, Java.lock...) resolved against the own-Java folder
// (provisioning/own_java_folder.h); `out` holds PATH_CAPACITY units.
void own_java_path(const wchar_t* name, wchar_t* out);
