#include "common/own_java_swap.h"

#include "common/bounded_text.h"

#include <string.h>

// Java.old and Java.bad are families of names (own_java_names.h): the Java a
// swap moved aside is the first real folder among the old names, and a move
// goes to the first name at which nothing stands. A link among them that the
// platform cannot remove as the link alone stays where it is, logged once per
// start, and is never moved, removed through, or put back.

namespace {

// Another process may still run from Java: give it about 30 seconds.
constexpr int MOVE_ASIDE_RETRIES = 30;
constexpr int MOVE_IN_RETRIES = 10;

constexpr OwnJavaPlace place(OwnJavaName name, int spare = 0) {
    return {name, spare};
}

constexpr OwnJavaPlace JAVA = place(OwnJavaName::java);
constexpr OwnJavaPlace STAGED = place(OwnJavaName::staged);
constexpr OwnJavaPlace STATE = place(OwnJavaName::swap_state);

// Where the members of a family of names stand.
struct Family {
    int folder_at; // the first real folder, or -1
    int free_at;   // the first name at which nothing stands, or -1
};

struct SwapRun {
    const OwnJavaActions* actions;
    Family old_java;
    Family bad_java;
    // The line as read at the last look, its missing releases filled by the rules.
    char release_before[SWAP_RELEASE_CAPACITY];
    char new_release[SWAP_RELEASE_CAPACITY];
    int start_count;
    // Set by a swap of this start: the releases as the swap saw them.
    bool swapped;
    char swapped_before[SWAP_RELEASE_CAPACITY];
    char swapped_new[SWAP_RELEASE_CAPACITY];
};

// What fits of `text`, cut, into `out`.
void copy_text(char* out, size_t capacity, std::string_view text) {
    BoundedText bounded = bounded_text(out, capacity);
    text_put(&bounded, text);
}

void copy_field(char* out, std::string_view field, const char* missing) {
    copy_text(out, SWAP_RELEASE_CAPACITY, field.empty() ? std::string_view(missing) : field);
}

SwapEntry look_at(const SwapRun& run, OwnJavaPlace at) {
    return run.actions->look(run.actions->context, at);
}

void note(const SwapRun& run, OwnJavaEvent event, OwnJavaPlace at = JAVA, const char* release = "",
          const char* before = "", OwnJavaReason reason = OwnJavaReason::none, uint32_t error = 0) {
    OwnJavaNote n = {event, at, release, before, reason, error};
    run.actions->note(run.actions->context, n);
}

Family look_family(const SwapRun& run, OwnJavaName name) {
    Family family = {-1, -1};
    for (int spare = 0; spare < OWN_JAVA_SPARE_NAMES; ++spare) {
        SwapEntry entry = look_at(run, place(name, spare));
        if (entry == SwapEntry::folder && family.folder_at < 0) family.folder_at = spare;
        if (entry == SwapEntry::absent && family.free_at < 0) family.free_at = spare;
    }
    return family;
}

bool read_marker(const SwapRun& run, OwnJavaPlace folder, const char* key, char* value) {
    return run.actions->read_marker(run.actions->context, folder, key, value,
                                    SWAP_RELEASE_CAPACITY);
}

uint32_t write_line(const SwapRun& run, const char* before, const char* after, int count) {
    char line[SWAP_LINE_CAPACITY];
    BoundedText text = bounded_text(line, sizeof line);
    put_swap_state_line(&text, before, after, count);
    return run.actions->write_file(run.actions->context, STATE, nullptr, line, text_held(text));
}

void remove_state(const SwapRun& run) {
    run.actions->remove_file(run.actions->context, STATE, nullptr);
}

uint32_t move(const SwapRun& run, OwnJavaPlace from, OwnJavaPlace to, int retries = 0) {
    return run.actions->move(run.actions->context, from, to, retries);
}

// Moves to the first name of the family that takes it. A name can look free
// and still be taken (Wine shows no dangling link, yet refuses a move onto
// it), so each free name is tried once before the first is tried again with
// the retries. Gives the name used in *spare_ret.
uint32_t move_into_family(const SwapRun& run, OwnJavaPlace from, OwnJavaName family, int retries,
                          int* spare_ret) {
    int first_free = -1;
    uint32_t error = 0;
    for (int spare = 0; spare < OWN_JAVA_SPARE_NAMES; ++spare) {
        if (look_at(run, place(family, spare)) != SwapEntry::absent) continue;
        if (first_free < 0) first_free = spare;
        *spare_ret = spare;
        if ((error = move(run, from, place(family, spare))) == 0) return 0;
    }
    // With no name free, the move onto a taken one fails with the system's
    // own word for it.
    if (first_free < 0) {
        *spare_ret = 0;
        return move(run, from, place(family, 0));
    }
    if (retries == 0) return error;
    *spare_ret = first_free;
    return move(run, from, place(family, first_free), retries);
}

// Among the real folders of the old names, the Java a swap moved aside: the
// one whose marker names the release the line says was replaced, else one
// with a marker at all. What a removal left half done holds no marker.
void pick_old_java(SwapRun& run, std::string_view replaced_release) {
    int best = -1;
    int best_score = -1;
    for (int spare = 0; spare < OWN_JAVA_SPARE_NAMES; ++spare) {
        OwnJavaPlace at = place(OwnJavaName::old_java, spare);
        if (look_at(run, at) != SwapEntry::folder) continue;
        char release[SWAP_RELEASE_CAPACITY];
        int score = 0;
        if (read_marker(run, at, "release", release)) score = replaced_release == release ? 2 : 1;
        if (score > best_score) {
            best = spare;
            best_score = score;
        }
    }
    run.old_java.folder_at = best;
}

SwapScene look(SwapRun& run) {
    SwapScene scene = {};
    scene.java = look_at(run, JAVA);
    scene.staged = look_at(run, STAGED);
    run.old_java = look_family(run, OwnJavaName::old_java);
    run.bad_java = look_family(run, OwnJavaName::bad_java);
    scene.old_java = run.old_java.folder_at >= 0 ? SwapEntry::folder : SwapEntry::absent;
    scene.bad_java = run.bad_java.folder_at >= 0 ? SwapEntry::folder : SwapEntry::absent;
    char ready[SWAP_RELEASE_CAPACITY];
    scene.staged_ready = scene.staged == SwapEntry::folder &&
                         read_marker(run, STAGED, "ready", ready) && strcmp(ready, "1") == 0;

    // A link at Java.swap is no line: what it links to is no one's swap.
    char text[SWAP_LINE_CAPACITY * 4];
    size_t nbytes = 0;
    scene.has_state =
        look_at(run, STATE) == SwapEntry::other &&
        run.actions->read_file(run.actions->context, STATE, text, sizeof text, &nbytes);
    SwapFields fields = scene.has_state ? read_swap_fields(std::string_view(text, nbytes),
                                                           run.actions->rules.line_form)
                                        : SwapFields{};
    copy_field(run.release_before, fields.replaced_release, run.actions->rules.missing_field);
    copy_field(run.new_release, fields.new_release, run.actions->rules.missing_field);
    run.start_count = fields.start_count;
    scene.start_count = fields.start_count;
    scene.replaced_nothing = scene.has_state && fields.replaced_release == "none";
    pick_old_java(run, fields.replaced_release);
    return scene;
}

// Links among the names are removed where the platform removes the link
// alone, and left (with a line) where it cannot.
void clear_links(const SwapRun& run) {
    OwnJavaPlace places[2 + 2 * OWN_JAVA_SPARE_NAMES];
    int count = 0;
    places[count++] = JAVA;
    places[count++] = STATE;
    for (int spare = 0; spare < OWN_JAVA_SPARE_NAMES; ++spare) {
        places[count++] = place(OwnJavaName::old_java, spare);
        places[count++] = place(OwnJavaName::bad_java, spare);
    }
    for (int i = 0; i < count; ++i) {
        if (look_at(run, places[i]) != SwapEntry::link) continue;
        bool removed = places[i].name == OwnJavaName::swap_state
                           ? run.actions->remove_file(run.actions->context, places[i], nullptr) == 0
                           : run.actions->remove_tree(run.actions->context, places[i]);
        removed = removed && look_at(run, places[i]) == SwapEntry::absent;
        note(run, removed ? OwnJavaEvent::link_removed : OwnJavaEvent::link_left, places[i]);
    }
}

// Every real folder of a family removed; one that stays (a link inside
// that cannot be removed as the link alone, a file still open) is left where
// it is, and the moves take the family's next free name.
void clear_family(SwapRun& run, OwnJavaName name) {
    for (int spare = 0; spare < OWN_JAVA_SPARE_NAMES; ++spare) {
        OwnJavaPlace at = place(name, spare);
        if (look_at(run, at) != SwapEntry::folder) continue;
        if (!run.actions->remove_tree(run.actions->context, at))
            note(run, OwnJavaEvent::spare_left, at);
    }
}

bool put_old_back(const SwapRun& run) {
    OwnJavaPlace old_java = place(OwnJavaName::old_java, run.old_java.folder_at);
    uint32_t error = move(run, old_java, JAVA);
    if (error == 0) return true;
    note(run, OwnJavaEvent::put_back_failed, old_java, "", "", OwnJavaReason::none, error);
    return false;
}

void swap_in(SwapRun& run) {
    const OwnJavaActions& a = *run.actions;
    char new_release[SWAP_RELEASE_CAPACITY];
    if (a.java_free && !a.java_free(a.context)) {
        if (!read_marker(run, STAGED, "release", new_release)) new_release[0] = '\0';
        note(run, OwnJavaEvent::waits_in_use, JAVA, new_release);
        return;
    }
    if (!read_marker(run, STAGED, "release", new_release) || !new_release[0])
        copy_text(new_release, sizeof new_release, a.rules.staged_no_release);

    // Java is in place here (the table puts Java.old back first), so Java.old
    // is only a spare. Java.bad is cleared now too: a new Java that fails
    // its try-out must have somewhere to go, or it would be started.
    clear_family(run, OwnJavaName::old_java);
    clear_family(run, OwnJavaName::bad_java);
    run.old_java = look_family(run, OwnJavaName::old_java);
    run.bad_java = look_family(run, OwnJavaName::bad_java);
    bool had_java = look_at(run, JAVA) == SwapEntry::folder;
    if ((had_java && run.old_java.free_at < 0) || run.bad_java.free_at < 0) {
        OwnJavaName full = run.bad_java.free_at < 0 ? OwnJavaName::bad_java : OwnJavaName::old_java;
        note(run, OwnJavaEvent::waits_spare, place(full), new_release);
        return;
    }
    char release_before[SWAP_RELEASE_CAPACITY] = "none";
    if (had_java && (!read_marker(run, JAVA, "release", release_before) || !release_before[0]))
        copy_text(release_before, sizeof release_before, "unknown");

    // The line comes first: a kill after the move in must still find a trial.
    uint32_t error = write_line(run, release_before, new_release, 0);
    if (error != 0) {
        note(run, OwnJavaEvent::waits_state_not_written, STATE, new_release, "",
             OwnJavaReason::none, error);
        return;
    }
    int old_spare = 0;
    if (had_java && (error = move_into_family(run, JAVA, OwnJavaName::old_java, MOVE_ASIDE_RETRIES,
                                              &old_spare)) != 0) {
        remove_state(run);
        note(run, OwnJavaEvent::waits_not_moved_aside, JAVA, new_release, "", OwnJavaReason::none,
             error);
        return;
    }
    if ((error = move(run, STAGED, JAVA, MOVE_IN_RETRIES)) != 0) {
        // Without the old Java back the line stays, and the next start puts
        // it back.
        if (!had_java || move(run, place(OwnJavaName::old_java, old_spare), JAVA) == 0)
            remove_state(run);
        note(run, OwnJavaEvent::not_put_in_place, JAVA, "", "", OwnJavaReason::none, error);
        return;
    }
    run.swapped = true;
    copy_text(run.swapped_before, sizeof run.swapped_before, release_before);
    copy_text(run.swapped_new, sizeof run.swapped_new, new_release);
}

// Marks Java.swap so that the take-back is finished even after a kill.
void mark_for_take_back(const SwapRun& run) {
    write_line(run, run.release_before, run.new_release, SWAP_TAKE_BACK_COUNT);
}

void try_out(const SwapRun& run) {
    const char* before = run.swapped ? run.swapped_before : run.release_before;
    const char* after = run.swapped ? run.swapped_new : run.new_release;
    if (run.actions->java_runs(run.actions->context, JAVA))
        note(run, OwnJavaEvent::put_in_place, JAVA, after, before);
    else
        mark_for_take_back(run);
}

void count(const SwapRun& run) {
    int start_count = run.start_count;
    if (count_trial_start(&start_count))
        mark_for_take_back(run);
    else
        write_line(run, run.release_before, run.new_release, start_count); // a lost line only
                                                                           // ends the trial early
}

// A line found marked beyond the take-back's own mark was counted so by
// hand or by another program: too many starts all the same.
OwnJavaReason take_back_reason(const SwapRun& run, const SwapProgress& progress) {
    if (progress.counted || run.start_count > SWAP_TAKE_BACK_COUNT)
        return OwnJavaReason::started_twice;
    if (progress.tried_out) return OwnJavaReason::does_not_run;
    return OwnJavaReason::earlier_start_ended;
}

const char* reason_release(const SwapRun& run, OwnJavaReason reason) {
    return reason == OwnJavaReason::does_not_run && run.swapped ? run.swapped_new : run.new_release;
}

void take_back(SwapRun& run, OwnJavaReason reason) {
    const char* release = reason_release(run, reason);
    for (int spare = 0; spare < OWN_JAVA_SPARE_NAMES; ++spare) {
        OwnJavaPlace at = place(OwnJavaName::bad_java, spare);
        if (look_at(run, at) == SwapEntry::folder)
            run.actions->remove_tree(run.actions->context, at);
    }
    // Single attempts: when Java is still in use it stays, and with the line
    // gone it is not counted again.
    int bad_spare = 0;
    uint32_t error = move_into_family(run, JAVA, OwnJavaName::bad_java, 0, &bad_spare);
    OwnJavaPlace bad_java = place(OwnJavaName::bad_java, bad_spare);
    if (error != 0) {
        remove_state(run);
        note(run, OwnJavaEvent::take_back_stuck, JAVA, release, "", reason, error);
        return;
    }
    // No Java.old: the swap came onto no Java, and that is what stays.
    run.old_java = look_family(run, OwnJavaName::old_java);
    if (run.old_java.folder_at >= 0) {
        OwnJavaPlace old_java = place(OwnJavaName::old_java, run.old_java.folder_at);
        if ((error = move(run, old_java, JAVA)) != 0) {
            // Never leave no Java: the new one comes back, and the line stays
            // marked so that the next start tries again.
            move(run, bad_java, JAVA);
            note(run, OwnJavaEvent::take_back_stuck, old_java, release, "", reason, error);
            return;
        }
    }
    remove_state(run);
    note(run, OwnJavaEvent::taken_back, JAVA, release, "", reason);
}

} // namespace

void run_own_java_swap(const OwnJavaActions& actions, bool may_swap, bool may_count) {
    SwapRun run = {};
    run.actions = &actions;
    if (may_swap) clear_links(run);
    SwapProgress progress = {};
    progress.may_swap = may_swap;
    progress.may_count = may_count;
    for (int i = 0; i < SWAP_MAX_STEPS; ++i) {
        SwapScene scene = look(run);
        SwapStep step = next_swap_step(scene, progress);
        bool succeeded = true;
        switch (step) {
        case SwapStep::done:
            return;
        case SwapStep::put_old_back:
            succeeded = put_old_back(run);
            break;
        case SwapStep::refuse_staged:
            note(run, OwnJavaEvent::staged_is_link, STAGED);
            break;
        case SwapStep::swap_in:
            swap_in(run);
            break;
        case SwapStep::try_out:
            try_out(run);
            break;
        case SwapStep::count:
            count(run);
            break;
        case SwapStep::take_back:
            take_back(run, take_back_reason(run, progress));
            break;
        case SwapStep::keep_and_end: {
            OwnJavaReason reason = take_back_reason(run, progress);
            remove_state(run);
            note(run, OwnJavaEvent::stays_in_use, JAVA, reason_release(run, reason), "", reason);
            break;
        }
        case SwapStep::finish_take_back:
            remove_state(run);
            note(run, OwnJavaEvent::take_back_finished, JAVA);
            break;
        }
        note_swap_step(&progress, step, succeeded);
    }
}
