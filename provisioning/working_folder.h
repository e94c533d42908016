// The provisioning files below the working folder of the program's settings.
#pragma once

#include "win_base/paths.h"

// `name` resolved against the working folder of the program's settings; `out`
// holds PATH_CAPACITY units.
void working_path(const wchar_t* name, wchar_t* out);
