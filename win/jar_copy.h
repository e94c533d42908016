// The per-run copy of the launcher jar that Java runs.
#pragma once

// Copies the launcher jar to backup\_tmp\MavroLauncher-<pid>-<n>.jar and puts
// the path that Java should run into `jar_used` (PATH_CAPACITY units): the
// copy, or `jar` itself when the copy failed.
void copy_launcher_jar(const wchar_t* jar, wchar_t* jar_used);

// Deletes the jar copy made by the last preparation, if any. Called once the
// Java process of that start has ended, or when the start is given up.
void delete_launcher_jar_copy();
