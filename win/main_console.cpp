// service_launcher.exe: console subsystem, server profile.
#include "win/entry.h"

int wmain() {
    return launcher_main();
}
