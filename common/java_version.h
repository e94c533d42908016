// The Java version rules every launcher applies: which feature version a
// version text names, and which feature versions are usable.
#pragma once

// Feature versions from this one on are usable; there is no upper bound.
constexpr int MINIMUM_JAVA_FEATURE = 21;

// 0 (unknown) is never usable.
inline bool is_usable_java_feature(int feature) {
    return feature >= MINIMUM_JAVA_FEATURE;
}

// The feature version a version text names: leading blanks and double quotes
// are skipped, then a number is read as atoi reads it; 1 means the old 1.x
// scheme, whose feature number follows the first full stop. 0 when unknown.
// "21.0.2" -> 21, "\"1.8.0_392\"" -> 8, "17-ea" -> 17, "1" -> 0.
int feature_version_from_text(const char* text);

// The version text in the output of `java -version`: the double quote after
// the first occurrence of `version "`, or null when there is none.
const char* find_version_in_probe_output(const char* output);
