#include "common/swap_table.h"

// The walk, and what a kill leaves at each point
// ----------------------------------------------
// A is the Java in use, B the staged one. A start that is killed anywhere
// leaves one of these states; the next start looks and takes the step in the
// last column, then looks again. Whatever the point, a Java that was there
// before stays there, or comes back: Java.old is removed only while Java is
// in place, and a take-back moves Java away only when Java.old can follow,
// or when there was no Java before the swap either: a Java that was taken
// back is no Java to start, and without it the installation can provide
// one.
//
//    Java  Java.old  Java.new  Java.swap   reached by                next step
//    ----  --------  --------  ---------   ------------------------  ---------------
//  1  -     A         any       a line      a kill between the two   put_old_back
//                                           moves of the swap or of
//                                           the take-back
//  2  any   any       a link    any         someone put a link there refuse_staged,
//                                                                    then on below
//  3  A/-   old/-     B ready   any         staging; a kill before   swap_in
//                                           Java was moved aside
//  4  B     A/-       -         "A B 0"     a kill between the move  try_out
//                                           in and the try-out
//  5  B     A/-       -         "A B 0..2"  a trial start            count
//  6  B     A         -         "A B 3"     the try-out failed, too  take_back
//                                           many starts, or a kill
//                                           before the take-back's
//                                           first move
//  7  A     -         -         "A B 3"     a kill after the take-   finish_take_back
//                                           back's moves (row 1 put
//                                           Java.old back first)
//  8  B     -         -         "A B 3"     a take-back, Java.old    keep_and_end
//                                           gone meanwhile
//  9  B     -         -         "none B 3"  a take-back after a swap take_back (the
//                                           onto no Java             state before)
// 10  A     any       not ready -           stable                   done
//
// Why Java.swap is written before the moves (row 4): after the move in and
// before a line existed, a kill would leave Java, Java.old and nothing else,
// which looks like a trial that the server ended; the new Java would stay
// untried. A line with count 0 at the start of a preparation can only come
// from such a kill (the start that swaps counts at once), so the try-out
// runs again.
//
// Why the take-back writes count 3 first (rows 6 and 7): after its moves the
// folders alone read as a trial of A with A's Java.old gone; the count of 3
// tells the next start that only the line itself is left to remove.
//
// A file where a folder belongs (Java a file, say) is never moved: the swap
// waits for someone to clear it up.

// A link is never in place: it is never put back, moved aside or started,
// since a move of a link under Wine carries what it links to. And Java.old
// comes back only while Java.swap says that a swap or a take-back was under
// way: a user who removed Java to fall back to the system's Java does not
// get the old one back.

namespace {

bool in_place(SwapEntry entry) {
    return entry == SwapEntry::folder;
}

} // namespace

SwapStep next_swap_step(const SwapScene& scene, const SwapProgress& progress) {
    if (progress.taken_back || progress.put_back_failed) return SwapStep::done;
    if (scene.java == SwapEntry::absent && in_place(scene.old_java) && scene.has_state)
        return SwapStep::put_old_back;
    if (progress.may_swap && !progress.staged_handled) {
        if (scene.staged == SwapEntry::link) return SwapStep::refuse_staged;
        if (scene.staged == SwapEntry::folder && scene.staged_ready &&
            (scene.java == SwapEntry::absent || scene.java == SwapEntry::folder))
            return SwapStep::swap_in;
    }
    if (!scene.has_state) return SwapStep::done;
    if (scene.start_count >= SWAP_TAKE_BACK_COUNT) {
        if (in_place(scene.java) && (in_place(scene.old_java) || scene.replaced_nothing))
            return SwapStep::take_back;
        // Asked for this start: nothing to go back to. Found so: the moves
        // were made by a start that was killed.
        return progress.tried_out || progress.counted ? SwapStep::keep_and_end
                                                      : SwapStep::finish_take_back;
    }
    if (progress.may_swap && !progress.tried_out && scene.start_count == 0 && in_place(scene.java))
        return SwapStep::try_out;
    if (progress.may_count && !progress.counted) return SwapStep::count;
    return SwapStep::done;
}

void note_swap_step(SwapProgress* progress, SwapStep step, bool succeeded) {
    switch (step) {
    case SwapStep::done:
        break;
    case SwapStep::put_old_back:
        progress->put_back_failed = !succeeded;
        break;
    case SwapStep::refuse_staged:
    case SwapStep::swap_in:
        progress->staged_handled = true;
        break;
    case SwapStep::try_out:
        progress->tried_out = true;
        break;
    case SwapStep::count:
        progress->counted = true;
        break;
    case SwapStep::take_back:
    case SwapStep::keep_and_end:
    case SwapStep::finish_take_back:
        progress->taken_back = true;
        break;
    }
}
