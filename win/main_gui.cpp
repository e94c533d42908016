// gui_launcher.exe: GUI subsystem, application profile. The command line comes
// from GetCommandLineW, as in the console build.
#include "win/entry.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    return launcher_main();
}
