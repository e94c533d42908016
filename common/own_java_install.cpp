#include "common/own_java_install.h"

#include "common/own_java_marker.h"

#include <string.h>

// What a kill leaves, and what the next start does about it:
//
//   Java.unpacking, any content   removed before the next unpacking
//   Java with the unfinished-     an earlier launcher unpacked into Java
//   download marker               itself: removed, then installed again
//   Java without its marker and   not a Java of anyone's: set aside under a
//   without a java that runs      Java.bad name, logged, installed again
//                                 (where the rules say so: Windows)
//   Java, complete and marked     the own Java; nothing to do
//
// A Java without a marker whose java runs was put there by a user, and is
// used as it is.

namespace {

// Rounds of removing an unfinished Java folder, a second apart, before giving up.
constexpr int REMOVAL_ROUNDS = 10;

constexpr OwnJavaPlace JAVA = {OwnJavaName::java, 0};
constexpr OwnJavaPlace UNPACK = {OwnJavaName::unpack, 0};

struct InstallRun {
    const OwnJavaActions* a;
    const InstallSteps* s;
    OwnJavaPlace unpack; // the name unpacked into
};

void note(const InstallRun& run, InstallEvent event, OwnJavaPlace at, uint32_t error = 0,
          OwnJavaPlace to = JAVA) {
    InstallNote n = {event, at, to, error};
    run.s->note(run.s->context, n);
}

SwapEntry look(const InstallRun& run, OwnJavaPlace at) {
    return run.a->look(run.a->context, at);
}

bool stopped(const InstallRun& run) {
    return run.s->stopped && run.s->stopped(run.s->context);
}

bool remove_unfinished(const InstallRun& run) {
    note(run, InstallEvent::unfinished_found, JAVA);
    for (int round = 1; round <= REMOVAL_ROUNDS; ++round) {
        if (run.a->remove_tree(run.a->context, JAVA)) return true;
        run.s->wait_a_second(run.s->context);
    }
    // What was removed may have taken the marker and left the rest; without
    // it the next start would take the half-removed folder for a Java.
    if (!run.a->has_file(run.a->context, JAVA, DOWNLOADING_MARKER_NAME))
        run.a->write_file(run.a->context, JAVA, DOWNLOADING_MARKER_NAME, "", 0);
    note(run, InstallEvent::unfinished_stuck, JAVA);
    return false;
}

// A Java folder that is neither marked nor runs is nobody's Java: it goes to
// the first free Java.bad name, where no start looks for a Java.
bool set_aside(const InstallRun& run) {
    uint32_t error = 0;
    for (int spare = 0; spare < OWN_JAVA_SPARE_NAMES; ++spare) {
        OwnJavaPlace to = {OwnJavaName::bad_java, spare};
        if (look(run, to) != SwapEntry::absent) continue;
        if ((error = run.a->move(run.a->context, JAVA, to, 0)) == 0) {
            note(run, InstallEvent::unmarked_set_aside, JAVA, 0, to);
            return true;
        }
    }
    note(run, InstallEvent::unmarked_stuck, JAVA, error);
    return false;
}

// Whether what stands at Java leaves room for an installation; repairs what
// a kill or another program left there.
bool java_needs_installing(const InstallRun& run) {
    switch (look(run, JAVA)) {
    case SwapEntry::absent:
        return true;
    case SwapEntry::other:
        note(run, InstallEvent::java_is_file, JAVA);
        return false;
    case SwapEntry::link:
        // A link is never the own Java: where the platform can remove it as
        // the link alone, an own Java takes its place.
        if (!run.a->remove_tree(run.a->context, JAVA)) {
            note(run, InstallEvent::java_is_link, JAVA);
            return false;
        }
        note(run, InstallEvent::link_removed, JAVA);
        return true;
    case SwapEntry::folder:
        break;
    }
    if (run.a->has_file(run.a->context, JAVA, DOWNLOADING_MARKER_NAME))
        return remove_unfinished(run);
    if (run.a->has_file(run.a->context, JAVA, OWN_JAVA_MARKER_NAME) ||
        !run.a->rules.set_aside_unmarked || run.a->java_runs(run.a->context, JAVA))
        return false;
    return set_aside(run);
}

// Java.unpacking made new, with the unfinished-download marker first. A
// name that cannot be cleared (a link the platform cannot remove as the link
// alone) is passed over for the next spare name.
bool make_unpack_folder(InstallRun& run) {
    uint32_t error = 0;
    bool stuck = false;
    for (int spare = 0; spare < OWN_JAVA_SPARE_NAMES; ++spare) {
        OwnJavaPlace at = {OwnJavaName::unpack, spare};
        if (look(run, at) != SwapEntry::absent && !run.a->remove_tree(run.a->context, at)) {
            stuck = true;
            continue;
        }
        if ((error = run.a->make_folder(run.a->context, at)) != 0) continue;
        run.unpack = at;
        const char* release = run.s->release_name(run.s->context);
        error = run.a->write_file(run.a->context, at, DOWNLOADING_MARKER_NAME, release,
                                  strlen(release));
        if (error == 0) return true;
        run.a->remove_tree(run.a->context, at);
        break;
    }
    if (stuck && error == 0)
        note(run, InstallEvent::spare_stuck, UNPACK);
    else
        note(run, InstallEvent::folder_not_made, run.unpack, error);
    return false;
}

// Unpacked, probed, marked, then renamed into Java; false when any step
// failed (reported), with the unpack folder then left for the caller to remove.
bool unpack_and_put_in_place(InstallRun& run) {
    run.s->show_stage(run.s->context, InstallStage::unpacking);
    if (!run.s->unpack(run.s->context, run.unpack)) return false;
    run.s->show_stage(run.s->context, InstallStage::checking);
    if (!run.a->java_runs(run.a->context, run.unpack)) {
        note(run, InstallEvent::does_not_run, run.unpack);
        return false;
    }
    char marker[OWN_JAVA_MARKER_TEXT_CAPACITY];
    size_t nbytes = run.s->marker_text(run.s->context, marker, sizeof marker);
    uint32_t error =
        run.a->write_file(run.a->context, run.unpack, OWN_JAVA_MARKER_NAME, marker, nbytes);
    if (error != 0) {
        note(run, InstallEvent::marker_not_written, run.unpack, error);
        return false;
    }
    // Only once the own-Java marker stands (a failure here is not checked:
    // the rename below makes the folder the own Java all the same).
    run.a->remove_file(run.a->context, run.unpack, DOWNLOADING_MARKER_NAME);
    if ((error = run.a->move(run.a->context, run.unpack, JAVA, 0)) != 0) {
        note(run, InstallEvent::not_put_in_place, JAVA, error);
        return false;
    }
    note(run, InstallEvent::installed, JAVA);
    return true;
}

} // namespace

void run_own_java_install(const OwnJavaActions& actions, const InstallSteps& steps) {
    InstallRun run = {&actions, &steps, UNPACK};
    if (!java_needs_installing(run) || !steps.wanted(steps.context)) return;
    steps.begin(steps.context);
    bool checked = !stopped(run) && steps.ask_adoptium(steps.context) && !stopped(run) &&
                   steps.download(steps.context) && !stopped(run) &&
                   steps.check_signature(steps.context) && !stopped(run) &&
                   steps.room_to_unpack(steps.context);
    if (checked && make_unpack_folder(run) && !unpack_and_put_in_place(run))
        actions.remove_tree(actions.context, run.unpack);
    steps.end(steps.context);
}
