// What the service writes to the Windows Event Log, one function per event,
// each with its insertion strings. Outside the service nothing is written.
#pragma once
#include <windows.h>

void event_service_started(DWORD java_process_id);
void event_service_stopped();
// Java ended with `exit_code`, the `recent`-th unexpected exit of those allowed.
void event_java_started_again(DWORD exit_code, int recent);
void event_service_gave_up(DWORD exit_code);
// Nothing is written when `cause` (the provisioning's last failure) is empty.
void event_no_own_java(const wchar_t* cause);
void event_fips_refusal(const wchar_t* message);
