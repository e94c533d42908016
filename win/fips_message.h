// The message that explains a FIPS failure (Java exit code 78), shared by the
// supervisor and the application start.
#pragma once
#include <stddef.h>

constexpr size_t FIPS_MESSAGE_CAPACITY = 4096;

// `reason_utf8` is Java's FIPS line, empty when there was none; `action` is
// what the user does once the cause is fixed.
void format_fips_failure_message(wchar_t* message, size_t capacity, const char* reason_utf8,
                                 const wchar_t* product, const wchar_t* settings_path,
                                 const wchar_t* working_dir, const wchar_t* action);

// The same with the reason the pump kept, this build's product, the settings
// path and the working folder. `message` holds FIPS_MESSAGE_CAPACITY units.
void fips_failure_message(const wchar_t* action, wchar_t* message);
