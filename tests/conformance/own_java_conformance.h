// The own-Java engine's conformance cases, written once and run against each
// real set of platform actions: the macOS launcher's POSIX actions on Linux
// (tests/mac/provisioning) and the Windows launcher's Win32 actions under Wine
// (tests/win/unit). Each platform's test program gives a Bed over a scratch
// folder; the cases set scenes up with a Unix shell (links are Unix links on
// both: Wine shows a Unix link to a folder as a folder reparse point and one
// to a file as the file itself; junctions cannot be made under Wine), start
// the engine, and judge by what is on disk.
//
// What every case holds: a user's folder or file that a link leads to is
// untouched, whatever the engine did; a link is never taken for a Java; and a
// link never blocks a swap or a take-back that it does not stand in the way of.
#pragma once

#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "common/own_java_install.h"
#include "common/own_java_swap.h"

namespace conformance {

// A scratch folder with the own Java's folder ("own") and a user's folder
// ("user") beside it, and the platform's actions over the own folder.
class Bed {
  public:
    virtual ~Bed() = default;
    // A Java home at the own-folder name with this marker (none when empty);
    // `runs`: its java passes the try-out.
    virtual void make_java(const std::string& name, const std::string& marker, bool runs) = 0;
    // Runs a shell script with O and U set to the own and the user's folder.
    virtual void shell(const std::string& script) = 0;
    // A file below the own folder with these bytes, its folders made.
    virtual void write(const std::string& relative, const std::string& bytes) = 0;
    // The bytes of a file below the own folder, "<missing>" when there is none.
    virtual std::string read(const std::string& relative) = 0;
    // Every file below the user's folder, with its bytes, sorted.
    virtual std::string user_listing() = 0;
    virtual OwnJavaActions actions() = 0;
    // Cleared for the next case.
    virtual void reset() = 0;
};

// The release named by the marker in an own-folder name, "<none>" without.
inline std::string release_in(Bed& bed, const std::string& name) {
    std::string marker = bed.read(name + "/mavroftp-java.txt");
    size_t at = marker.find("release=");
    if (at == std::string::npos) return "<none>";
    return marker.substr(at + 8, marker.find('\n', at) - at - 8);
}

inline SwapEntry entry(Bed& bed, OwnJavaName name, int spare = 0) {
    OwnJavaActions a = bed.actions();
    return a.look(a.context, {name, spare});
}

// One server start: the swap step, then the count.
inline void server_start(const OwnJavaActions& actions) {
    run_own_java_swap(actions, true, false);
    run_own_java_swap(actions, false, true);
}

// The user's things a link may lead to.
inline void make_user_things(Bed& bed) {
    bed.shell("mkdir -p \"$U/empty\" \"$U/full/sub\" && echo keep me > \"$U/full/letter.txt\" && "
              "echo and me > \"$U/full/sub/deeper.txt\" && echo user file > \"$U/file.txt\"");
}

struct LinkKind {
    const char* what;
    const char* make; // shell: makes "$N" (the name's path) what this kind is
};

const LinkKind LINK_KINDS[] = {
    {"symbolic link to an empty folder", "ln -s \"$U/empty\" \"$N\""},
    {"symbolic link to a full folder", "ln -s \"$U/full\" \"$N\""},
    {"symbolic link to a file", "ln -s \"$U/file.txt\" \"$N\""},
    {"dangling symbolic link", "ln -s \"$U/nothing\" \"$N\""},
    {"hard link to a file", "ln \"$U/file.txt\" \"$N\""},
    {"plain file", "echo not a folder > \"$N\""},
};

struct LinkedName {
    const char* name;
    OwnJavaName id;
};

const LinkedName LINKED_NAMES[] = {
    {"Java", OwnJavaName::java},
    {"Java.new", OwnJavaName::staged},
    {"Java.old", OwnJavaName::old_java},
    {"Java.bad", OwnJavaName::bad_java},
    {"Java.swap", OwnJavaName::swap_state},
};

inline void make_at(Bed& bed, const std::string& name, const LinkKind& kind) {
    bed.shell("N=\"$O/" + name + "\"; " + kind.make);
}

// The starts in which the engine acts on each of its names: a staged Java
// put in place (A in use, B staged), a take-back after the trial's last start
// (B in use, A in Java.old), and the repair after a kill between the
// take-back's two moves (A in Java.old, B in Java.bad, no Java).
enum class Scene { swap, take_back, put_back };

inline void make_scene(Bed& bed, Scene scene, const std::string& linked) {
    auto real = [&](const char* name) { return linked != name; };
    if (scene == Scene::swap) {
        if (real("Java")) bed.make_java("Java", "release=A\n", true);
        if (real("Java.new")) bed.make_java("Java.new", "release=B\nready=1\n", true);
    } else if (scene == Scene::put_back) {
        if (real("Java.old")) bed.make_java("Java.old", "release=A\n", true);
        if (real("Java.bad")) bed.make_java("Java.bad", "release=B\n", true);
        if (real("Java.swap")) bed.shell("printf 'A B 3\\n' > \"$O/Java.swap\"");
    } else {
        if (real("Java")) bed.make_java("Java", "release=B\n", true);
        if (real("Java.old")) bed.make_java("Java.old", "release=A\n", true);
        if (real("Java.swap")) bed.shell("printf 'A B 2\\n' > \"$O/Java.swap\"");
    }
}

// Every name x every kind of link, in both starts.
inline void links_are_never_followed(Bed& bed) {
    const char* scene_names[] = {"swap, ", "take-back, ", "put-back, "};
    for (Scene scene : {Scene::swap, Scene::take_back, Scene::put_back}) {
        for (const LinkedName& name : LINKED_NAMES) {
            for (const LinkKind& kind : LINK_KINDS) {
                bed.reset();
                make_user_things(bed);
                std::string before = bed.user_listing();
                make_scene(bed, scene, name.name);
                make_at(bed, name.name, kind);
                server_start(bed.actions());

                std::string what = std::string(scene_names[static_cast<int>(scene)]) + name.name +
                                   " a " + kind.what;
                EXPECT_EQ(bed.user_listing(), before) << what;
                // A link is never in place: Java is a real folder or nothing,
                // unless what stands at Java itself could not be removed.
                SwapEntry java = entry(bed, OwnJavaName::java);
                if (name.id != OwnJavaName::java) {
                    EXPECT_TRUE(java == SwapEntry::folder || java == SwapEntry::absent) << what;
                }
                // What stands in the way of nothing blocks nothing.
                bool in_the_way = name.id == OwnJavaName::java ||
                                  (scene == Scene::swap && name.id == OwnJavaName::staged) ||
                                  (scene != Scene::swap && name.id == OwnJavaName::old_java) ||
                                  name.id == OwnJavaName::swap_state;
                if (!in_the_way) {
                    EXPECT_EQ(release_in(bed, "Java"), scene == Scene::swap ? "B" : "A") << what;
                }
                if (java == SwapEntry::folder) {
                    std::string release = release_in(bed, "Java");
                    EXPECT_TRUE(release == "A" || release == "B") << what << ": " << release;
                }
            }
        }
    }
}

// Links inside a folder the engine removes (a spare Java.old at a swap)
// are removed as links or left, never followed.
inline void links_inside_a_removed_tree_are_never_followed(Bed& bed) {
    for (const LinkKind& kind : LINK_KINDS) {
        bed.reset();
        make_user_things(bed);
        std::string before = bed.user_listing();
        make_scene(bed, Scene::swap, "");
        bed.make_java("Java.old", "release=X\n", true);
        bed.shell("mkdir -p \"$O/Java.old/lib\"");
        make_at(bed, "Java.old/lib/inside", kind);
        server_start(bed.actions());
        EXPECT_EQ(bed.user_listing(), before) << kind.what;
        EXPECT_EQ(release_in(bed, "Java"), "B") << kind.what;
    }
}

// The actions of a start that is killed after `budget` changes on disk:
// from then on nothing more changes, as if the process had ended there.
struct Killed {
    OwnJavaActions inner;
    int budget;
};

inline Killed*& killed_now() {
    static Killed* current = nullptr;
    return current;
}

inline bool spend() {
    Killed* k = killed_now();
    if (k->budget <= 0) return false;
    --k->budget;
    return true;
}

inline OwnJavaActions killed_after(Killed* killed) {
    killed_now() = killed;
    OwnJavaActions a = killed->inner;
    a.move = [](void*, OwnJavaPlace from, OwnJavaPlace to, int retries) -> uint32_t {
        Killed* k = killed_now();
        return spend() ? k->inner.move(k->inner.context, from, to, retries) : 1u;
    };
    a.remove_tree = [](void*, OwnJavaPlace at) {
        Killed* k = killed_now();
        return spend() && k->inner.remove_tree(k->inner.context, at);
    };
    a.write_file = [](void*, OwnJavaPlace at, const char* inner, const char* bytes,
                      size_t nbytes) -> uint32_t {
        Killed* k = killed_now();
        return spend() ? k->inner.write_file(k->inner.context, at, inner, bytes, nbytes) : 1u;
    };
    a.remove_file = [](void*, OwnJavaPlace at, const char* inner) -> uint32_t {
        Killed* k = killed_now();
        return spend() ? k->inner.remove_file(k->inner.context, at, inner) : 1u;
    };
    a.note = [](void*, const OwnJavaNote&) {}; // a dead process logs nothing
    return a;
}

// Each scene started once with a kill after every change it makes, then
// started again until the trial is over: a Java that was there stays there
// at every start, and the folders settle on the Java before the swap.
inline void a_kill_at_any_step_leaves_a_java(Bed& bed) {
    struct Walk {
        const char* what;
        Scene scene;
        bool new_runs;
    } const walks[] = {
        {"swap, the new Java runs", Scene::swap, true},
        {"swap, the new Java does not run", Scene::swap, false},
        {"take-back", Scene::take_back, true},
    };
    for (const Walk& walk : walks) {
        for (int budget = 0; budget < 12; ++budget) {
            bed.reset();
            make_scene(bed, walk.scene, "");
            if (!walk.new_runs) bed.make_java("Java.new", "release=B\nready=1\n", false);
            Killed killed = {bed.actions(), budget};
            server_start(killed_after(&killed));
            bool cut = killed.budget == 0;
            std::string what =
                std::string(walk.what) + ", killed after " + std::to_string(budget) + " changes";
            for (int start = 0; start < 4; ++start) {
                server_start(bed.actions());
                EXPECT_EQ(entry(bed, OwnJavaName::java), SwapEntry::folder)
                    << what << ", start " << start;
            }
            EXPECT_EQ(release_in(bed, "Java"), "A") << what;
            EXPECT_EQ(entry(bed, OwnJavaName::swap_state), SwapEntry::absent) << what;
            if (!cut) break;
        }
    }
}

// Java.old is put back only while Java.swap says a swap or take-back was
// under way (the put-back with a line is a scene of links_are_never_followed):
// without one, a user who removed Java keeps it removed.
inline void java_old_comes_back_only_with_a_line(Bed& bed) {
    bed.reset();
    bed.make_java("Java.old", "release=A\n", true);
    server_start(bed.actions());
    EXPECT_EQ(entry(bed, OwnJavaName::java), SwapEntry::absent);
}

// The installation, with steps that stand in for the network and the
// unpacking: what it does with the folders is the engine's and the actions'.
struct FakeInstall {
    Bed* bed;
    bool wanted = true;
    bool runs = true;
    std::string during_download; // a shell script run while "downloading"
    std::vector<InstallEvent> events;
};

inline FakeInstall*& fake_now() {
    static FakeInstall* current = nullptr;
    return current;
}

inline std::string name_of(OwnJavaPlace place) {
    char name[OWN_JAVA_NAME_CAPACITY];
    own_java_name_text(place, name);
    return name;
}

inline InstallSteps fake_steps(FakeInstall* fake) {
    fake_now() = fake;
    InstallSteps s = {};
    s.context = fake;
    s.wanted = [](void* c) { return static_cast<FakeInstall*>(c)->wanted; };
    s.begin = [](void*) {};
    s.ask_adoptium = [](void*) { return true; };
    s.download = [](void* c) {
        FakeInstall* f = static_cast<FakeInstall*>(c);
        if (!f->during_download.empty()) f->bed->shell(f->during_download);
        return true;
    };
    s.check_signature = [](void*) { return true; };
    s.room_to_unpack = [](void*) { return true; };
    s.unpack = [](void* c, OwnJavaPlace into) {
        FakeInstall* f = static_cast<FakeInstall*>(c);
        f->bed->make_java(name_of(into), "", f->runs);
        return true;
    };
    s.marker_text = [](void*, char* out, size_t capacity) -> size_t {
        const char text[] = "release=R\n";
        size_t n = sizeof text - 1 < capacity ? sizeof text - 1 : capacity;
        memcpy(out, text, n);
        return n;
    };
    s.release_name = [](void*) { return "R"; };
    s.show_stage = [](void*, InstallStage) {};
    s.wait_a_second = [](void*) {};
    s.stopped = nullptr;
    s.note = [](void* c, const InstallNote& n) {
        static_cast<FakeInstall*>(c)->events.push_back(n.event);
    };
    s.end = [](void*) {};
    return s;
}

// The calls that change the folders, in order, as "move Java.unpacking Java".
inline std::vector<std::string>& recorded() {
    static std::vector<std::string> calls;
    return calls;
}

inline OwnJavaActions& recorded_inner() {
    static OwnJavaActions inner;
    return inner;
}

inline OwnJavaActions recording(const OwnJavaActions& actions) {
    recorded().clear();
    recorded_inner() = actions;
    OwnJavaActions a = actions;
    a.move = [](void*, OwnJavaPlace from, OwnJavaPlace to, int retries) -> uint32_t {
        recorded().push_back("move " + name_of(from) + " " + name_of(to));
        return recorded_inner().move(recorded_inner().context, from, to, retries);
    };
    a.write_file = [](void*, OwnJavaPlace at, const char* inner, const char* bytes,
                      size_t nbytes) -> uint32_t {
        recorded().push_back("write " + name_of(at) + "/" + (inner ? inner : ""));
        return recorded_inner().write_file(recorded_inner().context, at, inner, bytes, nbytes);
    };
    a.remove_file = [](void*, OwnJavaPlace at, const char* inner) -> uint32_t {
        recorded().push_back("remove " + name_of(at) + "/" + (inner ? inner : ""));
        return recorded_inner().remove_file(recorded_inner().context, at, inner);
    };
    return a;
}

inline size_t position(const std::string& call) {
    const std::vector<std::string>& calls = recorded();
    for (size_t i = 0; i < calls.size(); ++i)
        if (calls[i] == call) return i;
    return calls.size();
}

inline bool has(const std::vector<InstallEvent>& events, InstallEvent event) {
    for (InstallEvent e : events)
        if (e == event) return true;
    return false;
}

// The own-Java marker stands before the unfinished-download marker goes,
// and both before the folder becomes Java.
inline void the_installation_marks_before_it_puts_in_place(Bed& bed) {
    bed.reset();
    FakeInstall fake;
    fake.bed = &bed;
    run_own_java_install(recording(bed.actions()), fake_steps(&fake));
    size_t marker = position("write Java.unpacking/mavroftp-java.txt");
    size_t unfinished = position("remove Java.unpacking/mavroftp-java.downloading");
    size_t in_place = position("move Java.unpacking Java");
    ASSERT_LT(in_place, recorded().size());
    EXPECT_LT(position("write Java.unpacking/mavroftp-java.downloading"), marker);
    EXPECT_LT(marker, unfinished);
    EXPECT_LT(unfinished, in_place);
    EXPECT_EQ(release_in(bed, "Java"), "R");
    EXPECT_EQ(bed.read("Java/mavroftp-java.downloading"), "<missing>");
    EXPECT_EQ(entry(bed, OwnJavaName::unpack), SwapEntry::absent);
    EXPECT_TRUE(has(fake.events, InstallEvent::installed));
}

// What stands at Java before a start, and what the installation makes of it.
inline void what_stands_at_java_decides(Bed& bed) {
    struct Case {
        const char* what;
        const char* make;      // shell, before the start
        bool java_runs;        // for a Java folder made by make_java
        bool make_java_folder; // a Java folder without marker
        const char* release;   // release in Java afterwards
        InstallEvent event;
    } const cases[] = {
        {"nothing", "", true, false, "R", InstallEvent::installed},
        {"a marked own Java", "", true, true, "M", InstallEvent::installed},
        {"a user's Java that runs", "", true, true, "<none>", InstallEvent::installed},
        {"an unmarked Java that does not run", "", false, true, "R",
         InstallEvent::unmarked_set_aside},
        {"a kill's leftover", "", true, false, "R", InstallEvent::unfinished_found},
        {"a leftover unpack folder", "mkdir -p \"$O/Java.unpacking/lib\"", true, false, "R",
         InstallEvent::installed},
        {"a file at Java", "echo x > \"$O/Java\"", true, false, "<none>",
         InstallEvent::java_is_file},
    };
    for (const Case& c : cases) {
        bed.reset();
        if (c.make_java_folder)
            bed.make_java("Java", std::string(c.what) == "a marked own Java" ? "release=M\n" : "",
                          c.java_runs);
        if (c.make[0]) bed.shell(c.make);
        // Written by the bed itself: under Wine, the shell that made these
        // once took the test program's standard output with it.
        if (c.event == InstallEvent::unfinished_found) {
            bed.write("Java/bin/java.exe", "");
            bed.write("Java/mavroftp-java.downloading", "R");
        }
        FakeInstall fake;
        fake.bed = &bed;
        run_own_java_install(bed.actions(), fake_steps(&fake));
        bool set_aside = bed.actions().rules.set_aside_unmarked;
        if (c.event == InstallEvent::unmarked_set_aside && !set_aside) {
            // A user's folder, left to the Java choice to judge.
            EXPECT_EQ(entry(bed, OwnJavaName::java), SwapEntry::folder) << c.what;
            EXPECT_TRUE(fake.events.empty()) << c.what;
            continue;
        }
        EXPECT_EQ(release_in(bed, "Java"), c.release) << c.what;
        bool expects_event = std::string(c.what) != "a marked own Java" &&
                             std::string(c.what) != "a user's Java that runs";
        EXPECT_EQ(has(fake.events, c.event), expects_event) << c.what;
        EXPECT_EQ(entry(bed, OwnJavaName::unpack), SwapEntry::absent) << c.what;
        if (c.event == InstallEvent::unmarked_set_aside) {
            EXPECT_EQ(entry(bed, OwnJavaName::bad_java), SwapEntry::folder) << c.what;
        }
    }
}

// Links at Java and at the unpack folder, before the start and made while
// the download runs: nothing is unpacked into a user's folder, none of it is
// touched, and a Java that is a link is never marked or used.
inline void the_installation_follows_no_link(Bed& bed) {
    const char* names[] = {"Java", "Java.unpacking"};
    for (const char* name : names) {
        for (const LinkKind& kind : LINK_KINDS) {
            for (bool during : {false, true}) {
                bed.reset();
                make_user_things(bed);
                std::string before = bed.user_listing();
                FakeInstall fake;
                fake.bed = &bed;
                std::string make = "N=\"$O/" + std::string(name) + "\"; " + kind.make;
                if (during)
                    fake.during_download = make;
                else
                    bed.shell(make);
                run_own_java_install(bed.actions(), fake_steps(&fake));
                std::string what = std::string(name) + " a " + kind.what +
                                   (during ? " made during the download" : " before the start");
                EXPECT_EQ(bed.user_listing(), before) << what;
                SwapEntry java = entry(bed, OwnJavaName::java);
                if (java == SwapEntry::folder) {
                    EXPECT_EQ(release_in(bed, "Java"), "R") << what;
                    EXPECT_EQ(bed.read("Java/mavroftp-java.downloading"), "<missing>") << what;
                }
                // A link at the unpack folder never blocks the installation.
                if (std::string(name) == "Java.unpacking" && !during) {
                    EXPECT_EQ(release_in(bed, "Java"), "R") << what;
                }
            }
        }
    }
}

// An installation killed after each change it makes, then started again:
// Java is at no point there without its marker, and the next start ends
// with a complete own Java.
inline void a_kill_at_any_installation_step_leaves_no_unfinished_java(Bed& bed) {
    for (int budget = 0; budget < 10; ++budget) {
        bed.reset();
        FakeInstall fake;
        fake.bed = &bed;
        Killed killed = {bed.actions(), budget};
        run_own_java_install(killed_after(&killed), fake_steps(&fake));
        bool cut = killed.budget == 0;
        std::string what = "killed after " + std::to_string(budget) + " changes";
        if (entry(bed, OwnJavaName::java) == SwapEntry::folder) {
            EXPECT_EQ(release_in(bed, "Java"), "R") << what;
        }
        FakeInstall again;
        again.bed = &bed;
        run_own_java_install(bed.actions(), fake_steps(&again));
        EXPECT_EQ(release_in(bed, "Java"), "R") << what;
        EXPECT_EQ(bed.read("Java/mavroftp-java.downloading"), "<missing>") << what;
        EXPECT_EQ(entry(bed, OwnJavaName::unpack), SwapEntry::absent) << what;
        if (!cut) break;
    }
}

} // namespace conformance

// The whole table over one set of actions, so that each platform's test names
// every case: TEST_KIND is TEST or TEST_F, SUITE the suite or fixture, and
// MAKE_BED a statement that declares `bed`.
#define OWN_JAVA_CONFORMANCE_CASES(TEST_KIND, SUITE, MAKE_BED)                                     \
    TEST_KIND(SUITE, LinksAreNeverFollowed) {                                                      \
        MAKE_BED;                                                                                  \
        conformance::links_are_never_followed(bed);                                                \
    }                                                                                              \
    TEST_KIND(SUITE, AKillAtAnyStepLeavesAJava) {                                                  \
        MAKE_BED;                                                                                  \
        conformance::a_kill_at_any_step_leaves_a_java(bed);                                        \
    }                                                                                              \
    TEST_KIND(SUITE, JavaOldComesBackOnlyWithALine) {                                              \
        MAKE_BED;                                                                                  \
        conformance::java_old_comes_back_only_with_a_line(bed);                                    \
    }                                                                                              \
    TEST_KIND(SUITE, TheInstallationMarksBeforeItPutsInPlace) {                                    \
        MAKE_BED;                                                                                  \
        conformance::the_installation_marks_before_it_puts_in_place(bed);                          \
    }                                                                                              \
    TEST_KIND(SUITE, WhatStandsAtJavaDecides) {                                                    \
        MAKE_BED;                                                                                  \
        conformance::what_stands_at_java_decides(bed);                                             \
    }                                                                                              \
    TEST_KIND(SUITE, TheInstallationFollowsNoLink) {                                               \
        MAKE_BED;                                                                                  \
        conformance::the_installation_follows_no_link(bed);                                        \
    }                                                                                              \
    TEST_KIND(SUITE, AKillAtAnyInstallationStepLeavesNoUnfinishedJava) {                           \
        MAKE_BED;                                                                                  \
        conformance::a_kill_at_any_installation_step_leaves_no_unfinished_java(bed);               \
    }                                                                                              \
    TEST_KIND(SUITE, LinksInsideARemovedTreeAreNeverFollowed) {                                    \
        MAKE_BED;                                                                                  \
        conformance::links_inside_a_removed_tree_are_never_followed(bed);                          \
    }
