#include "common/own_java_names.h"

#include <string.h>

namespace {

const char* base_name(OwnJavaName name) {
    switch (name) {
    case OwnJavaName::java:
        return OWN_JAVA_FOLDER;
    case OwnJavaName::staged:
        return STAGED_JAVA_FOLDER;
    case OwnJavaName::old_java:
        return OLD_JAVA_FOLDER;
    case OwnJavaName::bad_java:
        return BAD_JAVA_FOLDER;
    case OwnJavaName::swap_state:
        return SWAP_STATE_FILE;
    case OwnJavaName::download:
        return JAVA_DOWNLOAD_FILE;
    case OwnJavaName::lock:
        return INSTALL_LOCK_FILE;
    case OwnJavaName::unpack:
        return UNPACK_JAVA_FOLDER;
    }
    return OWN_JAVA_FOLDER;
}

static_assert(sizeof UNPACK_JAVA_FOLDER + 2 <= OWN_JAVA_NAME_CAPACITY,
              "the longest name and a spare's suffix fit");
static_assert(OWN_JAVA_SPARE_NAMES <= 9, "a spare's number is one digit");

} // namespace

void own_java_name_text(OwnJavaPlace place, char* out) {
    const char* base = base_name(place.name);
    size_t length = strlen(base);
    memcpy(out, base, length);
    int spare = place.spare > 0 && place.spare < OWN_JAVA_SPARE_NAMES ? place.spare : 0;
    if (spare > 0) {
        out[length++] = '-';
        out[length++] = static_cast<char>('1' + spare);
    }
    out[length] = '\0';
}
