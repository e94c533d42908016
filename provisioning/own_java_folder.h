// Where the own Java, its update files (Java.new, Java.swap, Java.old,
// Java.bad, Java.download) and Java.lock live: the working folder, as always,
// or, for a user who cannot write there, a folder of that user's own.
#pragma once
#include <windows.h>

enum class OwnJavaFolderChoice {
    working_folder, // the working folder: writable, or the caller allows no other place
    per_user,       // the user's own folder: the working folder cannot be written
    working_java,   // the working folder cannot be written but holds a Java: used as it is
    nowhere,        // neither folder can be written: nothing is installed (reported)
};

// Chooses the folder for this preparation. With `per_user_folder` null (the
// service, the server profile) it is the working folder. Otherwise, when the
// working folder cannot be written by this user, `per_user_folder` (made with
// its missing levels) takes its place, with a log line that says why.
OwnJavaFolderChoice choose_own_java_folder(const wchar_t* per_user_folder);

// The chosen folder, absolute; the working folder until one is chosen.
const wchar_t* own_java_folder();

// Whether this process can make files in `folder`: a probe file is made and
// removed again. `*error` holds the failed call's error otherwise.
bool folder_is_writable(const wchar_t* folder, DWORD* error);
