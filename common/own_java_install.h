// The own-Java installation, written once for both launchers: what stands at
// Java decides whether to install, the platform's steps ask Adoptium,
// download, check and unpack, and the engine unpacks into Java.unpacking, a
// folder made new for it, probes and marks it there, and only then renames it
// to Java. So a Java folder is always complete and marked; what a kill leaves
// is Java.unpacking, which the next installation removes.
//
// The order of the last steps is part of the contract: the own-Java marker
// is written before the unfinished-download marker is removed, and both
// before the rename into Java.
#pragma once

#include "common/own_java_actions.h"
#include "common/own_java_marker.h"

// What the installation tells the platform to report.
enum class InstallEvent {
    java_is_file,       // place: Java (a file where the folder belongs)
    java_is_link,       // place: Java, a link that could not be removed as the link alone
    link_removed,       // place: a link that was removed as the link alone
    unfinished_found,   // place: Java, with the unfinished-download marker
    unfinished_stuck,   // place: Java, which could not be removed
    unmarked_set_aside, // place: Java, without a marker and a java that runs; to: where it went
    unmarked_stuck,     // place: Java, as above, which could not be moved; error
    spare_stuck,        // place: Java.unpacking, left by an earlier start, not removable
    folder_not_made,    // place: Java.unpacking; error
    does_not_run,       // place: Java.unpacking
    marker_not_written, // place: Java.unpacking; error
    not_put_in_place,   // place: Java; error
    installed,          // place: Java
};

struct InstallNote {
    InstallEvent event;
    OwnJavaPlace place;
    OwnJavaPlace to;
    uint32_t error;
};

// The show stages of the installation that the engine reaches itself.
enum class InstallStage {
    unpacking,
    checking,
};

constexpr size_t OWN_JAVA_MARKER_TEXT_CAPACITY = 2048;

// The platform's own steps. Each reports its own failure and returns false;
// `context` holds what they learn (the Adoptium answer, the archive).
struct InstallSteps {
    void* context;
    // Whether an own Java is wanted: the policy says so, or there is no usable
    // other Java. Reports nothing.
    bool (*wanted)(void* context);
    // The start of an installation: its log line and first stage.
    void (*begin)(void* context);
    bool (*ask_adoptium)(void* context);
    bool (*download)(void* context); // with the hash check
    bool (*check_signature)(void* context);
    bool (*room_to_unpack)(void* context);
    bool (*unpack)(void* context, OwnJavaPlace into);
    // The own-Java marker's text for what was unpacked; its byte count.
    size_t (*marker_text)(void* context, char* out, size_t capacity);
    // The release being installed, for the unfinished-download marker.
    const char* (*release_name)(void* context);
    void (*show_stage)(void* context, InstallStage stage);
    // Waits a second between the rounds of removing an unfinished Java.
    void (*wait_a_second)(void* context);
    // A stop was asked for; no further step is taken. May be null.
    bool (*stopped)(void* context);
    void (*note)(void* context, const InstallNote& note);
    // The end of an installation that began, whatever its outcome.
    void (*end)(void* context);
};

// Afterwards either a complete own Java is in Java, or nothing new is there;
// every failure has been reported.
void run_own_java_install(const OwnJavaActions& actions, const InstallSteps& steps);
