// The environment Java starts with: the launcher's own, with the env.NAME
// lines of the settings set or, with an empty value, removed.
#pragma once
#include <stddef.h>

// A Unicode environment block for CreateProcessW, made with malloc, from the
// block `inherited` (as GetEnvironmentStringsW gives it) and the settings'
// table `java_env`. Null when the table is empty, so that Java simply
// inherits, or when the memory cannot be had.
wchar_t* make_environment_block(const wchar_t* inherited, const wchar_t* java_env);

// The same from this process's environment and the settings last read; free
// the result with free().
wchar_t* make_java_environment();
