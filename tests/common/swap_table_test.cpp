#include "common/swap_table.h"

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr SwapEntry no = SwapEntry::absent;
constexpr SwapEntry dir = SwapEntry::folder;
constexpr SwapEntry lnk = SwapEntry::link;
constexpr SwapEntry file = SwapEntry::other;
constexpr int none = -1; // no Java.swap

SwapScene scene(SwapEntry java, SwapEntry old_java, SwapEntry staged, bool ready, int count,
                SwapEntry bad = no, bool replaced_nothing = false) {
    return {java,
            old_java,
            staged,
            ready,
            bad,
            count != none,
            count == none ? 0 : count,
            replaced_nothing};
}

SwapProgress fresh() {
    return {true, true, false, false, false, false, false};
}

// The rows of the table beside next_swap_step, at the start of a
// preparation.
TEST(SwapTable, FirstStepOfAStart) {
    struct Case {
        const char* what;
        SwapScene scene;
        SwapStep step;
    } const cases[] = {
        {"stable", scene(dir, dir, no, false, none, dir), SwapStep::done},
        {"no Java at all", scene(no, no, no, false, none), SwapStep::done},
        {"staged", scene(dir, no, dir, true, none), SwapStep::swap_in},
        {"staged onto no Java", scene(no, no, dir, true, none), SwapStep::swap_in},
        {"staged over a spare Java.old", scene(dir, dir, dir, true, none), SwapStep::swap_in},
        {"staged, not ready", scene(dir, no, dir, false, none), SwapStep::done},
        {"staged, a file named Java", scene(file, no, dir, true, none), SwapStep::done},
        {"Java.new a link", scene(dir, no, lnk, true, none), SwapStep::refuse_staged},
        {"Java.new a file", scene(dir, no, file, false, none), SwapStep::done},
        // The probe's row: killed between the swap's two moves.
        // Without a line no swap was under way: Java.old is only a spare.
        {"Java gone, Java.old, no line", scene(no, dir, no, false, none), SwapStep::done},
        {"Java gone, Java.old, staged, no line", scene(no, dir, dir, true, none),
         SwapStep::swap_in},
        {"between the moves, line written", scene(no, dir, dir, true, 0), SwapStep::put_old_back},
        {"between the take-back's moves", scene(no, dir, no, false, 3, dir),
         SwapStep::put_old_back},
        {"Java.old a link, Java gone", scene(no, lnk, no, false, none), SwapStep::done},
        {"Java.old a link, Java gone, line", scene(no, lnk, no, false, 1), SwapStep::count},
        {"Java a link, staged", scene(lnk, no, dir, true, none), SwapStep::done},
        {"Java a link, on trial", scene(lnk, dir, no, false, 1), SwapStep::count},
        {"killed before the try-out", scene(dir, dir, no, false, 0), SwapStep::try_out},
        {"first trial start", scene(dir, dir, no, false, 1), SwapStep::count},
        {"second trial start", scene(dir, dir, no, false, 2), SwapStep::count},
        {"take-back before its moves", scene(dir, dir, no, false, 3), SwapStep::take_back},
        {"garbage count beyond", scene(dir, dir, no, false, 40), SwapStep::take_back},
        {"take-back, Java a link", scene(lnk, dir, no, false, 3), SwapStep::finish_take_back},
        {"take-back after its moves", scene(dir, no, no, false, 3, dir),
         SwapStep::finish_take_back},
        {"line without any Java", scene(no, no, no, false, 3), SwapStep::finish_take_back},
        {"take-back after a swap onto no Java", scene(dir, no, no, false, 3, no, true),
         SwapStep::take_back},
    };
    for (const Case& c : cases)
        EXPECT_EQ(next_swap_step(c.scene, fresh()), c.step) << c.what;
}

// What comes after a step, within one start.
TEST(SwapTable, LaterStepsOfAStart) {
    SwapProgress swapped = fresh();
    swapped.staged_handled = true;
    SwapProgress tried = swapped;
    tried.tried_out = true;
    SwapProgress counted = tried;
    counted.counted = true;
    SwapProgress put_back_failed = fresh();
    put_back_failed.put_back_failed = true;
    SwapProgress taken_back = counted;
    taken_back.taken_back = true;
    SwapProgress swap_only = fresh();
    swap_only.may_count = false;
    SwapProgress count_only = fresh();
    count_only.may_swap = false;

    struct Case {
        const char* what;
        SwapScene scene;
        SwapProgress progress;
        SwapStep step;
    } const cases[] = {
        {"swapped in: try it", scene(dir, dir, no, false, 0), swapped, SwapStep::try_out},
        {"tried: count it", scene(dir, dir, no, false, 0), tried, SwapStep::count},
        {"counted: done", scene(dir, dir, no, false, 1), counted, SwapStep::done},
        {"failed try-out", scene(dir, dir, no, false, 3), tried, SwapStep::take_back},
        {"failed try-out, nothing before", scene(dir, no, no, false, 3), tried,
         SwapStep::keep_and_end},
        {"one start too many, Java.old gone", scene(dir, no, no, false, 3), counted,
         SwapStep::keep_and_end},
        {"failed try-out after a swap onto no Java", scene(dir, no, no, false, 3, no, true), tried,
         SwapStep::take_back},
        {"a second staged Java waits for the next start", scene(dir, dir, dir, true, 1), counted,
         SwapStep::done},
        {"Java.new still there after a failed swap", scene(dir, no, dir, true, none), swapped,
         SwapStep::done},
        {"Java.old could not be put back", scene(no, dir, dir, true, 0), put_back_failed,
         SwapStep::done},
        {"after a take-back", scene(dir, dir, no, false, 3), taken_back, SwapStep::done},
        {"swap only: no count", scene(dir, dir, no, false, 1), swap_only, SwapStep::done},
        {"count only: no swap", scene(dir, no, dir, true, 1), count_only, SwapStep::count},
        {"count only: no try-out", scene(dir, no, no, false, 0), count_only, SwapStep::count},
        {"count only: still repairs", scene(no, dir, no, false, 1), count_only,
         SwapStep::put_old_back},
    };
    for (const Case& c : cases)
        EXPECT_EQ(next_swap_step(c.scene, c.progress), c.step) << c.what;
}

// The walk of a model working folder, killed after every single move or
// write and started again: whatever the point, the next start ends with a
// Java in place, the one that ran before the swap or the new one on trial.
struct Folder {
    std::string java, old_java, staged, bad_java; // "" for absent, else a name
    int count = none;
    bool staged_ready = true;
    bool replaced_nothing = false;
};

SwapScene look(const Folder& f) {
    auto kind = [](const std::string& s) { return s.empty() ? no : dir; };
    return scene(kind(f.java), kind(f.old_java), kind(f.staged), f.staged_ready, f.count,
                 kind(f.bad_java), f.count != none && f.replaced_nothing);
}

bool move(std::string& from, std::string& to) {
    if (from.empty() || !to.empty()) return false;
    to = from;
    from.clear();
    return true;
}

// One start; `budget` primitive changes before the kill (-1: none). Returns
// false when it was killed. `runs` tells whether a Java runs here.
bool start(Folder& f, int* budget, bool (*runs)(const std::string&)) {
    auto act = [&]() { return *budget < 0 || (*budget)-- > 0; };
    SwapProgress p = fresh();
    for (int i = 0; i < SWAP_MAX_STEPS; ++i) {
        SwapStep step = next_swap_step(look(f), p);
        switch (step) {
        case SwapStep::done:
            return true;
        case SwapStep::put_old_back:
            if (!act()) return false;
            move(f.old_java, f.java);
            break;
        case SwapStep::refuse_staged:
            break;
        case SwapStep::swap_in: {
            if (!f.old_java.empty()) {
                if (!act()) return false;
                f.old_java.clear();
            }
            if (!act()) return false;
            f.count = 0;
            f.replaced_nothing = f.java.empty();
            if (!f.java.empty()) {
                if (!act()) return false;
                move(f.java, f.old_java);
            }
            if (!act()) return false;
            move(f.staged, f.java);
            break;
        }
        case SwapStep::try_out:
            if (!runs(f.java)) {
                if (!act()) return false;
                f.count = SWAP_TAKE_BACK_COUNT;
            }
            break;
        case SwapStep::count:
            if (!act()) return false;
            f.count = f.count >= 2 ? SWAP_TAKE_BACK_COUNT : f.count + 1;
            break;
        case SwapStep::take_back:
            if (!f.bad_java.empty()) {
                if (!act()) return false;
                f.bad_java.clear();
            }
            if (!act()) return false;
            move(f.java, f.bad_java);
            if (!f.old_java.empty()) {
                if (!act()) return false;
                move(f.old_java, f.java);
            }
            [[fallthrough]];
        case SwapStep::keep_and_end:
        case SwapStep::finish_take_back:
            if (!act()) return false;
            f.count = none;
            break;
        }
        note_swap_step(&p, step, true);
    }
    return true;
}

bool all_run(const std::string&) {
    return true;
}
bool new_fails(const std::string& java) {
    return java != "B";
}

TEST(SwapTable, AKillAtAnyPointLeavesAJava) {
    struct Walk {
        const char* what;
        Folder before;
        bool (*runs)(const std::string&);
        int starts;          // starts after the one that is killed
        const char* settled; // the Java in place at the end
    } const walks[] = {
        {"swap, the new one runs", {"A", "", "B", "C"}, all_run, 1, "B"},
        {"swap, the new one does not run", {"A", "X", "B", "C"}, new_fails, 1, "A"},
        {"swap onto no Java, the new one does not run", {"", "", "B", ""}, new_fails, 1, ""},
        {"swap onto no Java, the server never comes up", {"", "", "B", ""}, all_run, 3, ""},
        {"the server never comes up", {"A", "", "B", ""}, all_run, 3, "A"},
    };
    for (const Walk& w : walks) {
        for (int kill_after = 0; kill_after < 16; ++kill_after) {
            Folder f = w.before;
            std::string had = f.java;
            int budget = kill_after;
            bool killed = !start(f, &budget, w.runs);
            int unlimited = -1;
            for (int i = 0; i < w.starts; ++i) {
                start(f, &unlimited, w.runs);
                // A Java is there whenever there was one before.
                if (!had.empty()) {
                    EXPECT_FALSE(f.java.empty()) << w.what << " kill " << kill_after;
                }
            }
            EXPECT_EQ(f.java, w.settled)
                << w.what << " kill " << kill_after << " killed " << killed;
            EXPECT_FALSE(f.java.empty() && !f.old_java.empty()) << w.what;
            if (!killed) break;
        }
    }
}

} // namespace
