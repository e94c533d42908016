#include "mac/java_discovery.h"

#include "common/java_version.h"
#include "common/library_arch.h"
#include "common/own_java_names.h"
#include "mac/app_identity.h"
#include "mac/dialogs.h"
#include "mac/files.h"
#include "mac/platform.h"
#include "mac/text.h"
#include "mac/tool_runner.h"

#include <cstdio>
#include <cstdlib>

namespace {

std::string version_text(unsigned version) {
    return std::to_string(version);
}

std::string processor_text(uint32_t processor) {
    const char* name = library_processor_name(platform_library_format, processor);
    if (name) return name;
    char hex[16];
    snprintf(hex, sizeof hex, "0x%x", static_cast<unsigned>(processor));
    return format_message("processor {}", {hex});
}

// A Java that this program cannot load is passed over, and the log says
// why: the next place may hold one that runs.
bool runs_here_or_logged(const std::string& home, const std::string& words,
                         const std::string& app_folder, std::string& processors) {
    if (java_runs_here(home, processors)) return true;
    append_log_message(app_folder,
                       format_message("The Java in {} ({}) is passed over: its {} is built for {}, "
                                      "not {}.",
                                      {to_valid_utf8(home), words, platform_jli_library, processors,
                                       processor_text(platform_processor)}));
    return false;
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

bool java_runs_here(const std::string& home, std::string& processors_out) {
    std::string header;
    if (!read_file_start(join_path(home, platform_jli_library), LIBRARY_HEADER_MAX_NBYTES, header))
        return true;
    LibraryProcessors found =
        library_processors(reinterpret_cast<const unsigned char*>(header.data()), header.size(),
                           platform_library_format, platform_processor);
    if (found.verdict != LibraryVerdict::foreign) return true;
    processors_out.clear();
    for (size_t i = 0; i < found.nnamed && i < LIBRARY_MAX_NAMED_PROCESSORS; ++i)
        processors_out += (i ? ", " : "") + processor_text(found.named[i]);
    if (found.nnamed > LIBRARY_MAX_NAMED_PROCESSORS) processors_out += ", ...";
    if (found.nnamed == 0) processors_out = "no processor";
    return false;
}

bool check_java_candidate(const std::string& folder, const std::string& words,
                          const std::string& app_folder, std::string& home_out) {
    std::string home;
    if (!resolve_java_home(folder, home)) return false;
    std::string processors;
    if (!runs_here_or_logged(home, words, app_folder, processors)) return false;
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
                            const std::string& java_folder) {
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
         recommended, recommended, to_valid_utf8(join_path(java_folder, OWN_JAVA_FOLDER)),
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
        std::string processors;
        if (resolve_java_home(folder, home) && !java_runs_here(home, processors))
            fail_needs_java(app,
                            format_message("java={} in {} is a Java for {}; {} needs one for {}.",
                                           {java_setting, kSettingsFileName, processors, kAppName,
                                            processor_text(platform_processor)}));
        fail_needs_java(app,
                        format_message("java={} in {} is not a Java home (it has no {}).",
                                       {java_setting, kSettingsFileName, platform_jli_library}));
    }

    // The own Java that this user keeps in a folder of their own, when the
    // app folder is not theirs to write, comes after the app folder's.
    std::string own = own_java_folder(paths);
    bool own_elsewhere = !same_path(own, app);
    const struct {
        std::string folder;
        std::string words;
    } places[] = {
        {join_path(app, OWN_JAVA_FOLDER), "the Java folder"},
        {join_path(app, "java"), "the java folder"},
        {own_elsewhere ? join_path(own, OWN_JAVA_FOLDER) : std::string(),
         format_message("the Java folder in {}", {to_valid_utf8(own)})},
        {join_path(paths.bundle_path, "Contents/Resources/Java"), "the app's own Java"},
    };
    for (const auto& place : places)
        if (!place.folder.empty() && path_exists(place.folder) &&
            check_java_candidate(place.folder, place.words, app, home))
            return home;

    std::vector<RejectedJava> rejected;
    const char* java_home_variable = getenv("JAVA_HOME");
    std::string processors;
    if (java_home_variable && resolve_java_home(java_home_variable, home)) {
        unsigned version = read_release_feature(home);
        if (!runs_here_or_logged(home, "JAVA_HOME", app, processors))
            rejected.push_back({home, format_message("JAVA_HOME is a Java for {} ({}).",
                                                     {processors, to_valid_utf8(home)})});
        else if (version == kUnknownJavaVersion || is_usable_java_feature(version))
            return home;
        else
            rejected.push_back(
                {home, format_message("JAVA_HOME is Java {} ({}).",
                                      {version_text(version), to_valid_utf8(home)})});
    }

    std::string wanted = std::to_string(MINIMUM_JAVA_FEATURE) + "+";
    if (query_java_home_tool({"-v", wanted}, home)) {
        unsigned version = read_release_feature(home);
        if (is_usable_java_feature(version) &&
            runs_here_or_logged(home, "java_home -v " + wanted, app, processors))
            return home;
    }

    if (query_java_home_tool({}, home)) {
        bool listed = false;
        for (const RejectedJava& r : rejected)
            listed = listed || same_path(r.home, home);
        if (!listed) {
            unsigned version = read_release_feature(home);
            std::string version_words =
                version == kUnknownJavaVersion ? "of an unknown version" : version_text(version);
            if (!java_runs_here(home, processors))
                version_words = format_message("{} for {}", {version_words, processors});
            rejected.push_back({home, format_message("The newest Java on this Mac is Java {} ({}).",
                                                     {version_words, to_valid_utf8(home)})});
        }
    }
    fail_needs_java(app, no_java_message(rejected, own));
}
