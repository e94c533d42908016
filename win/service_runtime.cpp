// Placeholder until the service runtime lands: the dispatcher only calls this
// when the SCM started the program, which no build of this branch asks for.
#include "win/service_runtime.h"

void WINAPI service_entry(DWORD, LPWSTR*) {}
