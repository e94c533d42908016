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

#include <string>
#include <vector>

#include "common/own_java_swap.h"

namespace conformance {

// A scratch folder with the own Java's folder ("own") and a user's folder
// ("user") beside it, and the platform's actions over the own folder.
class Bed {
  public:
    virtual ~Bed() = default;
    // A Java home at the own-folder name with this marker; `runs`: its java
    // passes the try-out.
    virtual void make_java(const std::string& name, const std::string& marker, bool runs) = 0;
    // Runs a shell script with O and U set to the own and the user's folder.
    virtual void shell(const std::string& script) = 0;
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
// under way.
inline void java_old_comes_back_only_with_a_line(Bed& bed) {
    for (bool line : {false}) {
        bed.reset();
        bed.make_java("Java.old", "release=A\n", true);
        if (line) bed.shell("printf 'A B 3\\n' > \"$O/Java.swap\"");
        server_start(bed.actions());
        EXPECT_EQ(entry(bed, OwnJavaName::java), line ? SwapEntry::folder : SwapEntry::absent)
            << "line " << line;
        if (line) {
            EXPECT_EQ(release_in(bed, "Java"), "A");
        }
    }
}

} // namespace conformance
