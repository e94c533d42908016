#include "provisioning/working_folder.h"

#include "provisioning/host.h"
#include "provisioning/own_java_folder.h"

void working_path(const wchar_t* name, wchar_t* out) {
    resolve_path(provisioning_host.working_dir, name, out);
}

void own_java_path(const wchar_t* name, wchar_t* out) {
    resolve_path(own_java_folder(), name, out);
}
