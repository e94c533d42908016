#include "win/output_pump.h"

#include <string.h>

#include "win/log.h"
#include "win/settings.h"

char fips_reason[JAVA_LINE_CAPACITY];

void handle_java_line(const JavaOutputLine* line) {
    if (!line->overflow) {
        LONG seconds = stop_timeout_from_line(line->text);
        if (seconds > 0 && seconds != InterlockedCompareExchange(&current_stop_timeout, 0, 0)) {
            InterlockedExchange(&current_stop_timeout, seconds);
            log_line(L"Java set the stop timeout to %ld seconds", seconds);
        }
    }
    // An over-long FIPS line still explains the failure: keep its start.
    if (is_fips_line(line->text)) memcpy(fips_reason, line->text, line->length + 1);
}

DWORD WINAPI output_pump(void* output_reader) {
    HANDLE reader = static_cast<HANDLE>(output_reader);
    static_assert(PUMP_CHUNK_BYTES <= 65536, "one read, one log write, room on the stack");
    char chunk[PUMP_CHUNK_BYTES];
    JavaOutputLine line;
    clear_java_line(&line);
    for (;;) {
        DWORD read = 0;
        if (!ReadFile(reader, chunk, sizeof chunk, &read, nullptr) || read == 0) break;
        if (launcher_log.on) append_log_bytes(chunk, read);
        size_t at = 0;
        while (at < read) {
            bool complete = false;
            at += take_java_line_bytes(&line, chunk + at, read - at, &complete);
            if (complete) {
                handle_java_line(&line);
                clear_java_line(&line);
            }
        }
    }
    return 0;
}
