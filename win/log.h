// The launcher log: timestamped launcher lines and Java's raw output, rolled
// by size into dated files, old ones pruned.
#pragma once
#include <windows.h>
#include <stdarg.h>
#include <stdint.h>
#include <stddef.h>

#include "common/log_limits.h"
#include "win_base/paths.h"

struct LauncherLog {
    wchar_t path[PATH_CAPACITY];
    HANDLE handle;         // INVALID_HANDLE_VALUE when not open
    bool on;               // set by open_launcher_log
    uint64_t roll_limit;   // bytes; 0 never rolls
    uint32_t keep;         // rolled files kept by pruning
    uint64_t size;         // file size at open plus every byte written since
    bool console_echo;     // console mode: appends are also written to stdout
    bool own_target;       // the application start set path and limits itself
    DWORD open_error;      // why the last open failed; 0 once it opened
    CRITICAL_SECTION lock; // serialises appends, rolls and the size count
};

extern LauncherLog launcher_log;

// A launcher line, "YYYY-MM-DD hh:mm:ss [launcher] <message>\r\n", is built
// in fixed UTF-16 buffers and written as UTF-8. Capacities include the
// terminator.
constexpr int LOG_STAMP_LENGTH = 19; // "YYYY-MM-DD hh:mm:ss", before " [launcher] "
constexpr int LOG_FRAME_LENGTH = LOG_STAMP_LENGTH + 12 + 2; // with " [launcher] " and CRLF
constexpr int LOG_LINE_CAPACITY = LOG_MESSAGE_CAPACITY + 100;
// One UTF-16 unit is at most three UTF-8 bytes (a surrogate pair, two units, four).
constexpr int LOG_LINE_UTF8_CAPACITY = 3 * LOG_LINE_CAPACITY;
static_assert(LOG_LINE_CAPACITY - LOG_MESSAGE_CAPACITY >= LOG_FRAME_LENGTH,
              "a whole message fits its line with the time stamp and the line end");

// Used by the application start before open_launcher_log: its own fixed log
// path and limits instead of those of the settings.
void set_log_target(const wchar_t* path, uint64_t roll_limit, uint32_t keep);

// Console mode turns this on before opening the log.
void set_log_console_echo(bool on);

void open_launcher_log();
void log_line(const wchar_t* format, ...);
void log_line_v(const wchar_t* format, va_list arguments);
void append_log_bytes(const char* bytes, size_t count);
