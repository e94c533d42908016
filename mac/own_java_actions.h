// The own-Java engine's actions over POSIX calls, for the macOS launcher's
// app folder (or whichever folder holds its own Java).
#pragma once

#include "common/own_java_actions.h"

#include <string>

struct PosixOwnJava {
    std::string folder;        // where the own Java's names lie
    std::string launcher_path; // the running launcher, for the in-use test
    std::string log_folder;    // the folder whose log takes the engine's lines
};

// The path of a place below the folder.
std::string own_java_path(const PosixOwnJava& own, OwnJavaPlace place);

// The actions over `own`, which must outlive them; notes are spelt by
// spell_own_java_note and appended to the launcher log.
OwnJavaActions posix_own_java_actions(PosixOwnJava* own);

// The log line of a note, as the macOS launcher words it.
std::string spell_own_java_note(const PosixOwnJava& own, const OwnJavaNote& note);
