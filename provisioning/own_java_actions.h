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

// The Win32 edges of the actions, also for the installation's own steps.
// Each gives 0 or the system's error code.
//
// The name's file replaced by a new one holding the bytes: written into a
// file made new beside it, then renamed over the name through that file's
// handle, so that a link standing at the name is replaced, never written
// through (Wine shows a link to a file as the file itself).
DWORD replace_small_file(const wchar_t* path, const void* bytes, DWORD nbytes);
// The name removed: the same rename of a new, empty file over it, which is
// then deleted through its handle; a link goes as the link alone.
DWORD remove_name(const wchar_t* path);
