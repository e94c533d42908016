#include "win/fips_message.h"

#include <windows.h>
#include <stdio.h>

#include "common/restart_policy.h"
#include "win/entry.h"
#include "win/output_pump.h"
#include "win/profile.h"
#include "win/settings.h"
#include "win_base/text.h"

void format_fips_failure_message(wchar_t* message, size_t capacity, const char* reason_utf8,
                                 const wchar_t* product, const wchar_t* settings_path,
                                 const wchar_t* working_dir, const wchar_t* action) {
    // At most 1023 bytes of UTF-8 never need more than 1023 UTF-16 units.
    wchar_t reason[JAVA_LINE_CAPACITY] = L"";
    if (reason_utf8[0] != '\0') {
        if (MultiByteToWideChar(CP_UTF8, 0, reason_utf8, -1, reason, JAVA_LINE_CAPACITY) == 0)
            reason[0] = L'\0';
    }
    bool has_reason = reason[0] != L'\0';
    wchar_t spaced_product[64];
    print_text(spaced_product, L" %ls", product);
    print_text(message, capacity,
               L"%ls did not start: Java ended with exit code %d because FIPS mode could not "
               L"start (-Dmavromft.fips=true in java_params of %ls). %ls%ls%ls is not started "
               L"again: fix what Java names (java -jar MavroFTP.jar -FIPS_CHECK in %ls lists "
               L"it), then %ls.",
               product, static_cast<int>(JAVA_EXIT_FIPS), settings_path,
               has_reason ? L"Java: " : L"Java's reason is in the log above. ", reason,
               has_reason ? spaced_product : product, working_dir, action);
}

void fips_failure_message(const wchar_t* action, wchar_t* message) {
    format_fips_failure_message(message, FIPS_MESSAGE_CAPACITY, fips_reason, profile.product,
                                program_paths.settings_path, settings.working_dir, action);
}
