#include "mac/java_discovery.h"

#include "common/java_version.h"
#include "mac/app_identity.h"
#include "mac/dialogs.h"
#include "mac/files.h"
#include "mac/platform.h"
#include "mac/text.h"
#include "mac/tool_runner.h"

#include <cstdlib>

namespace {

std::string version_text(unsigned version) {
    return std::to_string(version);
}

} // namespace

bool resolve_java_home(const std::string& path, std::string& home_out) {
    // An empty path names no folder; joined with a name it would name one in
    // the working folder (a java_home printing nothing, JAVA_HOME set empty).
    if (path.empty()) return false;
    std::string base = path;
    std::vector<std::string> parts = path_components(path);
    if (parts.size() >= 2 && parts[parts.size() - 2] == "bin" && parts.back() == "java") {
        std::string bin;
        if (!parent_path(path, bin) || !parent_path(bin, base)) return false;
    }
    for (const std::string& home : {base, join_path(base, "Contents/Home")}) {
        if (is_regular_file(join_path(home, platform_jli_library))) {
            home_out = home;
            return true;
        }
    }
    return false;
}

unsigned parse_release_feature(const std::string& release_text) {
    if (!is_valid_utf8(release_text)) return kUnknownJavaVersion;
    const std::string prefix = "JAVA_VERSION=";
    for (const std::string& line : split_lines(release_text)) {
        if (line.compare(0, prefix.size(), prefix) != 0) continue;
        // The double quotes around the version separate no less than its dots do.
        int64_t feature = feature_version_of(std::string_view(line).substr(prefix.size()),
                                             VersionText::digit_runs);
        return static_cast<unsigned>(feature);
    }
    return kUnknownJavaVersion;
}

unsigned read_release_feature(const std::string& home) {
    std::string text;
    if (!read_whole_file(join_path(home, "release"), text)) return kUnknownJavaVersion;
    return parse_release_feature(text);
}

bool check_java_candidate(const std::string& folder, const std::string& words,
                          const std::string& app_folder, std::string& home_out) {
    std::string home;
    if (!resolve_java_home(folder, home)) return false;
    unsigned version = read_release_feature(home);
    if (version != kUnknownJavaVersion && !is_usable_java_feature(version)) {
        std::string recommended = std::to_string(RECOMMENDED_JAVA_FEATURE);
        fail_needs_java(
            app_folder,
            format_message("{} {} needs Java {} or later, and {} is Java {} ({}).\n\n"
                           "Put Java {} or later there (Download Java opens Temurin "
                           "{} for this Mac).",
                           {kAppName, kProductVersion, std::to_string(MINIMUM_JAVA_FEATURE), words,
                            version_text(version), to_valid_utf8(home), recommended, recommended}));
    }
    home_out = home;
    return true;
}

bool query_java_home_tool(const std::vector<std::string>& args, std::string& home_out) {
    ToolResult result = run_tool_capture("/usr/libexec/java_home", args);
    if (!tool_succeeded(result)) return false;
    return resolve_java_home(trim_unicode_space(to_valid_utf8(result.out)), home_out);
}

std::string no_java_message(const std::vector<RejectedJava>& rejected,
                            const std::string& app_folder) {
    std::string reasons;
    for (const RejectedJava& r : rejected)
        reasons += (reasons.empty() ? "" : "\n") + r.sentence;
    if (reasons.empty()) reasons = "This Mac has no Java installed.";
    std::string recommended = std::to_string(RECOMMENDED_JAVA_FEATURE);
    return format_message(
        "{} {} needs Java {} or later, and we recommend Java {} or later.\n\n{}\n\nInstall Java "
        "{} or later (Download Java opens Temurin {} for this Mac), put one in {}, or name one "
        "in {} as java=/path/to/jdk.",
        {kAppName, kProductVersion, std::to_string(MINIMUM_JAVA_FEATURE), recommended, reasons,
         recommended, recommended, to_valid_utf8(join_path(app_folder, "Java")),
         kSettingsFileName});
}

std::string find_mac_java(const KeyValueList& settings, const BundlePaths& paths) {
    const std::string& app = paths.app_folder;
    std::string home;
    std::string java_setting = lookup_key(settings, "java");
    if (!java_setting.empty()) {
        std::string folder = java_setting[0] == '/' ? java_setting : join_path(app, java_setting);
        std::string words =
            format_message("java= in {}", {to_valid_utf8(join_path(app, kSettingsFileName))});
        if (check_java_candidate(folder, words, app, home)) return home;
        fail_needs_java(app,
                        format_message("java={} in {} is not a Java home (it has no {}).",
                                       {java_setting, kSettingsFileName, platform_jli_library}));
    }

    const struct {
        std::string folder;
        const char* words;
    } places[] = {
        {join_path(app, "Java"), "the Java folder"},
        {join_path(app, "java"), "the java folder"},
        {join_path(paths.bundle_path, "Contents/Resources/Java"), "the app's own Java"},
    };
    for (const auto& place : places)
        if (path_exists(place.folder) && check_java_candidate(place.folder, place.words, app, home))
            return home;

    std::vector<RejectedJava> rejected;
    const char* java_home_variable = getenv("JAVA_HOME");
    if (java_home_variable && resolve_java_home(java_home_variable, home)) {
        unsigned version = read_release_feature(home);
        if (version == kUnknownJavaVersion || is_usable_java_feature(version)) return home;
        rejected.push_back({home, format_message("JAVA_HOME is Java {} ({}).",
                                                 {version_text(version), to_valid_utf8(home)})});
    }

    std::string wanted = std::to_string(MINIMUM_JAVA_FEATURE) + "+";
    if (query_java_home_tool({"-v", wanted}, home)) {
        unsigned version = read_release_feature(home);
        if (is_usable_java_feature(version)) return home;
    }

    if (query_java_home_tool({}, home)) {
        bool listed = false;
        for (const RejectedJava& r : rejected)
            listed = listed || same_path(r.home, home);
        if (!listed) {
            unsigned version = read_release_feature(home);
            std::string version_words =
                version == kUnknownJavaVersion ? "of an unknown version" : version_text(version);
            rejected.push_back({home, format_message("The newest Java on this Mac is Java {} ({}).",
                                                     {version_words, to_valid_utf8(home)})});
        }
    }
    fail_needs_java(app, no_java_message(rejected, app));
}
