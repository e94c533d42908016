#include "common/java_version.h"

#include <stdlib.h>
#include <string.h>

int feature_version_from_text(const char* text) {
    while (*text == ' ' || *text == '"')
        ++text;
    int number = atoi(text);
    if (number != 1) return number;
    const char* stop = strchr(text, '.');
    return stop ? atoi(stop + 1) : 0;
}

const char* find_version_in_probe_output(const char* output) {
    const char* hit = strstr(output, "version \"");
    return hit ? hit + 8 : nullptr;
}
