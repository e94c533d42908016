// The table of env.NAME lines that Java's environment is made with: entries
// "NAME=value", each terminated, one more terminator after the last. An
// empty value ("NAME=") stands for a variable removed from Java's
// environment.
#pragma once
#include <stddef.h>

constexpr size_t ENV_NAME_LIMIT = 255;   // characters of NAME
constexpr size_t ENV_VALUE_LIMIT = 8191; // characters of value

enum EnvLineResult {
    ENV_LINE_PUT,            // set, replacing an entry of the same name (any case)
    ENV_LINE_BAD_NAME,       // empty, or holds '='
    ENV_LINE_NAME_TOO_LONG,  // over ENV_NAME_LIMIT
    ENV_LINE_KEPT,           // a variable the launcher keeps as it is
    ENV_LINE_VALUE_TOO_LONG, // over ENV_VALUE_LIMIT
    ENV_LINE_TABLE_FULL,     // does not fit beside the entries before it
};

// Windows' own SystemRoot and windir, which Java's system libraries need,
// and names beginning with MAVROFTP_LAUNCHER, the launcher's word to Java.
bool is_kept_variable(const wchar_t* name);

// Puts one line into `table` of `capacity` units; the table is left as it
// was unless ENV_LINE_PUT (a full table has lost the older entry of the name).
EnvLineResult put_env_line(wchar_t* table, size_t capacity, const wchar_t* name,
                           const wchar_t* value);
