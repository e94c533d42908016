// What the own-Java engine (own_java_swap, own_java_install) asks of a
// platform, as SQLite's core asks its VFS: each launcher fills one record of
// these actions over its own system calls, and the engine decides everything
// in between. The contract every set of actions keeps:
//
//   - no removal, move or write follows a link (symbolic, hard, junction,
//     dangling) at any of the own Java's names;
//   - a link is removed only where the platform removes the link alone
//     (POSIX unlink; on Windows only where the handle shows that the call
//     acts on the link itself); otherwise it is left where it stands;
//   - a failed call gives the system's error code, which the platform spells.
//
// The engine names what happened (an OwnJavaNote); the platform spells it in
// its own message table.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "common/own_java_names.h"
#include "common/swap_state.h"
#include "common/swap_table.h"

// What the engine tells the platform to log.
enum class OwnJavaEvent {
    // The swap.
    put_back_failed,         // place: the Java.old that could not be moved; error
    staged_is_link,          // place: Java.new
    link_left,               // place: a link that cannot be removed as a link alone
    link_removed,            // place: a link that was removed (the link alone)
    waits_in_use,            // release: the staged one (macOS: a process runs from Java)
    waits_spare,             // release; place: a family with no free name left
    spare_left,              // place: a spare that could not be removed, left where it is
    waits_state_not_written, // release; place: Java.swap; error
    waits_not_moved_aside,   // release; place: Java; error
    not_put_in_place,        // error
    put_in_place,            // release: the new one; before: the one before it
    take_back_stuck,         // reason; place: what could not be moved; error
    taken_back,              // reason
    stays_in_use,            // reason
    take_back_finished,      // place: Java
};

// Why a new Java is taken back out; spelt with the new release.
enum class OwnJavaReason {
    none,
    does_not_run,
    started_twice,
    earlier_start_ended,
};

struct OwnJavaNote {
    OwnJavaEvent event;
    OwnJavaPlace place;   // the folder or file named, when the event names one
    const char* release;  // never null
    const char* before;   // never null
    OwnJavaReason reason; //
    uint32_t error;       // the system's error code of the failed call, 0 when none
};

// How a platform's launcher reads what the engine shares.
struct OwnJavaRules {
    SwapLineForm line_form;        // how Java.swap is read back
    const char* missing_field;     // a release field Java.swap lacks ("" or "unknown")
    const char* staged_no_release; // a staged marker without release ("?" or "")
    // A Java folder without marker whose java does not run is set aside and
    // an own Java installed (Windows: what a kill or a full drive left of an
    // earlier launcher's unpacking). macOS never unpacks into Java, so such
    // a folder is a user's, and the Java choice names what is wrong with it.
    bool set_aside_unmarked;
};

constexpr size_t OWN_JAVA_MARKER_VALUE_CAPACITY = SWAP_RELEASE_CAPACITY;

struct OwnJavaActions {
    void* context;
    OwnJavaRules rules;

    // What stands at the place, a link not followed.
    SwapEntry (*look)(void* context, OwnJavaPlace place);
    // Renames `from` to `to`, neither following a link nor replacing what
    // stands at `to`; up to `retries` more attempts where the platform waits
    // between them. 0 or the error code of the last attempt.
    uint32_t (*move)(void* context, OwnJavaPlace from, OwnJavaPlace to, int retries);
    // Removes a real folder with everything in it, never following a link
    // inside; a link at the place is removed only as the link alone. True when
    // nothing stands at the place any more.
    bool (*remove_tree)(void* context, OwnJavaPlace place);
    // A new folder at the place, refused when anything (a link included)
    // already stands there. 0 or an error code.
    uint32_t (*make_folder)(void* context, OwnJavaPlace place);
    // A small file at the place (or the file `inner` in the folder at the
    // place, when inner is not null), replacing the name and never writing
    // through a link. 0 or an error code.
    uint32_t (*write_file)(void* context, OwnJavaPlace place, const char* inner, const char* bytes,
                           size_t nbytes);
    // Removes the file's name; a link only as the link alone. 0 or an error code.
    uint32_t (*remove_file)(void* context, OwnJavaPlace place, const char* inner);
    // Up to capacity - 1 bytes of a plain file (a link is not read) and a
    // terminator; false when there is none.
    bool (*read_file)(void* context, OwnJavaPlace place, char* out, size_t capacity,
                      size_t* nbytes_ret);
    // A plain file `inner` stands in the real folder at the place.
    bool (*has_file)(void* context, OwnJavaPlace folder, const char* inner);
    // A key of the own-Java marker in the folder at the place, cut to
    // capacity - 1; false when the marker or the key is missing.
    bool (*read_marker)(void* context, OwnJavaPlace folder, const char* key, char* value,
                        size_t capacity);
    // The Java in the folder at the place runs here.
    bool (*java_runs)(void* context, OwnJavaPlace folder);
    // Waits a while for other users of Java to end; false when one still
    // runs from it. Null: the platform's moves wait instead.
    bool (*java_free)(void* context);
    void (*note)(void* context, const OwnJavaNote& note);
};
