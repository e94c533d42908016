// The Java version rules every launcher applies: which feature version a
// version text names, and which feature versions are usable.
#pragma once

#include <stdint.h>

#include <string_view>

// Feature versions from this one on are usable; there is no upper bound.
#define MINIMUM_JAVA_FEATURE_NUMBER 21
// What texts that tell the user to install a Java recommend. Wording only:
// the test stays at the minimum.
#define RECOMMENDED_JAVA_FEATURE_NUMBER 25

constexpr int MINIMUM_JAVA_FEATURE = MINIMUM_JAVA_FEATURE_NUMBER;
constexpr int RECOMMENDED_JAVA_FEATURE = RECOMMENDED_JAVA_FEATURE_NUMBER;

// The numbers as text for messages, narrow or wide by the literal they are
// written beside: L"Java " MINIMUM_JAVA_TEXT " or later".
#define JAVA_FEATURE_TEXT_OF_(number) #number
#define JAVA_FEATURE_TEXT_OF(number) JAVA_FEATURE_TEXT_OF_(number)
#define MINIMUM_JAVA_TEXT JAVA_FEATURE_TEXT_OF(MINIMUM_JAVA_FEATURE_NUMBER)
#define RECOMMENDED_JAVA_TEXT JAVA_FEATURE_TEXT_OF(RECOMMENDED_JAVA_FEATURE_NUMBER)

// 0 (unknown) is never usable.
inline bool is_usable_java_feature(int64_t feature) {
    return feature >= MINIMUM_JAVA_FEATURE;
}

// How the numbers of a version text are read. Both take the first number as
// the feature version, unless it is 1: the old 1.x scheme, whose feature
// number is the next one.
enum class VersionText {
    // Windows: leading blanks and double quotes are skipped, then a number is
    // read as atoi reads it (white space and a sign first, digits up to the
    // first other byte, none gives 0, beyond an int the nearest int); the
    // second number is read the same way after the first full stop.
    leading_number,
    // macOS (a release file's JAVA_VERSION): the runs of ASCII digits, every
    // other character separating them, each an unsigned 32-bit number; a
    // missing or larger run gives 0.
    digit_runs,
};

// The feature version a version text names; 0 when unknown.
int64_t feature_version_of(std::string_view text, VersionText form);

// Windows form, on a C string: "21.0.2" -> 21, "\"1.8.0_392\"" -> 8,
// "17-ea" -> 17, "1" -> 0, "-3" -> -3.
int feature_version_from_text(const char* text);

// The version text in the output of `java -version`: the double quote after
// the first occurrence of `version "`, or null when there is none.
const char* find_version_in_probe_output(const char* output);
