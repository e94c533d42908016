// Putting a Java staged by the application (Java.new) in place, counting the
// starts made on it, and taking it back out when the server does not come up.
#pragma once

// Swaps a ready Java.new in for Java, keeping the old one as Java.old.
void apply_staged_java();

// Counts one start while Java.swap exists; takes the new Java back out after
// too many.
void count_swap_start();

// Moves the new Java to Java.bad and Java.old back to Java; `reason` goes into
// the log line.
void take_back_new_java(const wchar_t* reason);

// MoveFileExW without replacing or copying, tried up to retries + 1 times, a
// start-pending heartbeat and one second before each retry. On failure the
// last error is that of the last attempt.
bool move_with_retries(const wchar_t* from, const wchar_t* to, int retries);
