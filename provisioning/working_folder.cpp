#include "provisioning/working_folder.h"

#include "provisioning/host.h"

void working_path(const wchar_t* name, wchar_t* out) {
    resolve_path(provisioning_host.working_dir, name, out);
}
