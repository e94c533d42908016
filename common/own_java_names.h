// The names both launchers give the own Java's files in the working folder
// (Windows) or the app folder (macOS), and the policy file's place there.
// The Java application looks for the same names, so they are spelt once.
#pragma once

#include <stddef.h>

constexpr char OWN_JAVA_FOLDER[] = "Java";
constexpr char STAGED_JAVA_FOLDER[] = "Java.new"; // staged by the application
constexpr char OLD_JAVA_FOLDER[] = "Java.old";    // the one a swap moved aside
constexpr char BAD_JAVA_FOLDER[] = "Java.bad";    // a new one that failed its try-out
constexpr char SWAP_STATE_FILE[] = "Java.swap";   // the swap's state while it runs
constexpr char JAVA_DOWNLOAD_FILE[] = "Java.download";
constexpr char INSTALL_LOCK_FILE[] = "Java.lock"; // held while one start changes the above
// The installation unpacks into this folder, made new for it, and renames it
// to Java only once it is complete and marked.
constexpr char UNPACK_JAVA_FOLDER[] = "Java.unpacking";

// The system property that tells the application which folder holds its own
// Java, so that it stages Java.new there.
constexpr char OWN_JAVA_FOLDER_PROPERTY[] = "mavrotest.own_java_folder";

// The policy's track when it names none: the newest long-term-support release.
constexpr char DEFAULT_JAVA_TRACK[] = "lts";

// The same names for Windows paths.
template <size_t N> struct WideName { wchar_t text[N]; };
template <size_t N> constexpr WideName<N> widen_ascii(const char (&name)[N]) {
    WideName<N> wide = {};
    for (size_t i = 0; i < N; i++)
        wide.text[i] = static_cast<wchar_t>(name[i]);
    return wide;
}
constexpr auto OWN_JAVA_FOLDER_WIDE = widen_ascii(OWN_JAVA_FOLDER);
constexpr auto STAGED_JAVA_FOLDER_WIDE = widen_ascii(STAGED_JAVA_FOLDER);
constexpr auto OLD_JAVA_FOLDER_WIDE = widen_ascii(OLD_JAVA_FOLDER);
constexpr auto BAD_JAVA_FOLDER_WIDE = widen_ascii(BAD_JAVA_FOLDER);
constexpr auto SWAP_STATE_FILE_WIDE = widen_ascii(SWAP_STATE_FILE);
constexpr auto JAVA_DOWNLOAD_FILE_WIDE = widen_ascii(JAVA_DOWNLOAD_FILE);
constexpr auto INSTALL_LOCK_FILE_WIDE = widen_ascii(INSTALL_LOCK_FILE);
constexpr auto OWN_JAVA_FOLDER_PROPERTY_WIDE = widen_ascii(OWN_JAVA_FOLDER_PROPERTY);
constexpr auto UNPACK_JAVA_FOLDER_WIDE = widen_ascii(UNPACK_JAVA_FOLDER);

// The own Java's names as the engine (own_java_swap, own_java_install) hands
// them to a platform, which joins them to its folder in its own string type.
enum class OwnJavaName : unsigned char {
    java,
    staged,
    old_java,
    bad_java,
    swap_state,
    download,
    lock,
    unpack,
};

// Java.old and Java.bad have spare names ("Java.bad-2" ...): a link that a
// platform cannot remove as a link alone is left where it stands, and the
// engine moves a Java to the next free name instead, so that such a link
// never blocks a swap or a take-back.
constexpr int OWN_JAVA_SPARE_NAMES = 4; // the name itself and three spares

struct OwnJavaPlace {
    OwnJavaName name;
    int spare; // 0: the name itself; n > 0: "<name>-<n + 1>"
};

// The place's file name, ASCII; at most OWN_JAVA_NAME_CAPACITY bytes with
// the terminator.
constexpr size_t OWN_JAVA_NAME_CAPACITY = 24;
void own_java_name_text(OwnJavaPlace place, char* out);

// The policy file's path below the folder, with the system's separator.
constexpr char JAVA_POLICY_PARTS[3][12] = {"backup", "updates", "java_policy"};
// Each part is shorter than its 12 bytes, so the three, two separators and
// the terminator fit in as many bytes as the parts take.
constexpr size_t JAVA_POLICY_PATH_CAPACITY = sizeof JAVA_POLICY_PARTS;
template <typename Char> struct PolicyPath { Char text[JAVA_POLICY_PATH_CAPACITY]; };
template <typename Char> constexpr PolicyPath<Char> java_policy_path(Char separator) {
    PolicyPath<Char> path = {};
    size_t at = 0;
    for (size_t part = 0; part < 3; part++) {
        if (part > 0) path.text[at++] = separator;
        for (size_t i = 0; JAVA_POLICY_PARTS[part][i] != '\0'; i++)
            path.text[at++] = static_cast<Char>(JAVA_POLICY_PARTS[part][i]);
    }
    return path;
}
constexpr auto JAVA_POLICY_PATH = java_policy_path('/');
constexpr auto JAVA_POLICY_PATH_WIDE = java_policy_path(L'\\');
