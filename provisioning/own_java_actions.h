// The own-Java engine's actions over Win32 calls, for the folder that holds
// the own Java (the working folder unless the program names another).
#pragma once
#include <windows.h>

#include "common/own_java_actions.h"
#include "win_base/paths.h"

struct WinOwnJava {
    wchar_t folder[PATH_CAPACITY]; // where the own Java's names lie
};

// The own Java of the working folder of the program's settings.
void locate_own_java(WinOwnJava* own);

// The path of a place below the folder, PATH_CAPACITY units.
void own_java_path(const WinOwnJava& own, OwnJavaPlace place, wchar_t* out);

// The actions over `own`, which must outlive them; notes are spelt as the
// Windows launcher words them and written to the launcher log.
OwnJavaActions win_own_java_actions(WinOwnJava* own);
