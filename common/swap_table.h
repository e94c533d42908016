// The update swap as a table: from what a start finds of Java, Java.old,
// Java.new, Java.bad and Java.swap to the one step it takes next. Both
// launchers look, ask next_swap_step, take that step and look again, so a
// start that was killed at any instruction is finished or undone by the next
// one. The table and its reasoning stand beside next_swap_step in
// swap_table.cpp.
#pragma once

// What one of the folders is, seen without following a link.
enum class SwapEntry {
    absent,
    folder, // a real folder
    link,   // a symbolic link, junction or other reparse point
    other,  // a file, or anything else that is no folder
};

// The count a take-back writes into Java.swap before its first move: beyond
// any trial, so that a start that finds it finishes the take-back.
constexpr int SWAP_TAKE_BACK_COUNT = 3;

struct SwapScene {
    SwapEntry java;
    SwapEntry old_java;
    SwapEntry staged;  // Java.new
    bool staged_ready; // a real Java.new whose marker says ready=1
    SwapEntry bad_java;
    bool has_state;        // Java.swap could be read
    int start_count;       // its count, as read_swap_fields gives it
    bool replaced_nothing; // its first field is "none": no Java before the swap
};

// What this start has done so far, and which parts of the swap it runs.
struct SwapProgress {
    bool may_swap;       // the swap and the try-out of a new Java run
    bool may_count;      // the trial count runs
    bool staged_handled; // Java.new was swapped in, or tried and left
    bool put_back_failed;
    bool tried_out; // the new Java ran its try-out this start (and passed unless a
                    // take-back follows)
    bool counted;
    bool taken_back; // a take-back ran (it ends the start's swap work)
};

enum class SwapStep {
    done,             // nothing more this start
    put_old_back,     // move Java.old to Java
    swap_in,          // remove Java.old, write Java.swap with count 0, move Java aside, Java.new in
    refuse_staged,    // Java.new is no real folder: log it and leave it
    try_out,          // run the new Java; on failure mark Java.swap for the take-back
    count,            // count one start; too many marks Java.swap for the take-back
    take_back,        // Java to Java.bad, Java.old to Java, remove Java.swap
    keep_and_end,     // a take-back with no Java.old: keep Java, remove Java.swap
    finish_take_back, // a take-back was killed after its moves: remove Java.swap
};

SwapStep next_swap_step(const SwapScene& scene, const SwapProgress& progress);

// Notes in `progress` that `step` ran. `succeeded` counts only for
// put_old_back: a Java.old that could not be put back ends the swap work.
void note_swap_step(SwapProgress* progress, SwapStep step, bool succeeded);

// Steps one start takes at most; the longest walk is put back, swap in, try
// out, count, take back.
constexpr int SWAP_MAX_STEPS = 8;
