// The folder of this user's own that takes the place of a program folder the
// user cannot write: %LOCALAPPDATA%\<product>.
#pragma once

// Fills `out` (PATH_CAPACITY units); false when Windows names no local
// application data folder or the path does not fit.
bool per_user_folder(wchar_t* out);
