#include "win/per_user_folder.h"

#include <windows.h>
#include <shlobj.h>

#include "win/profile.h"
#include "win_base/paths.h"
#include "win_base/text.h"

bool per_user_folder(wchar_t* out) {
    out[0] = L'\0';
    // The known folder, not the environment: a program started with another
    // environment still finds the user's own folder.
    wchar_t* local = nullptr;
    if (FAILED(SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &local))) return false;
    bool fits = wcslen(local) + 1 + wcslen(profile.product) < static_cast<size_t>(PATH_CAPACITY);
    if (fits) join_path(local, profile.product, out);
    CoTaskMemFree(local);
    return fits;
}
