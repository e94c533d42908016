#include "mac/jvm_start.h"

#include "common/own_java_names.h"
#include "common/restart_policy.h"

#include "mac/app_identity.h"
#include "mac/dialogs.h"
#include "mac/files.h"
#include "mac/platform.h"
#include "mac/text.h"
#include "mac/tool_runner.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <dlfcn.h>

namespace {

// Set before the first JLI_Launch call; read by a second entry into main on
// the thread that the library starts.
std::atomic<JliLaunchFn> launched{nullptr};

// An optional "+", then decimal digits only, within 64 bits.
bool parse_u64(const std::string& text, uint64_t& value_out) {
    size_t i = (!text.empty() && text[0] == '+') ? 1 : 0;
    if (i == text.size()) return false;
    uint64_t value = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        uint64_t digit = static_cast<uint64_t>(text[i] - '0');
        if (value > (UINT64_MAX - digit) / 10) return false;
        value = value * 10 + digit;
    }
    value_out = value;
    return true;
}

} // namespace

bool wants_first_thread(const std::vector<std::string>& user_args) {
    return user_args.empty() || (user_args.size() == 1 && user_args[0] == "-g");
}

std::vector<std::string> build_jvm_options_for(const BundlePaths& paths,
                                               const KeyValueList& settings,
                                               const std::vector<std::string>& user_args,
                                               bool first_thread_option, uint64_t memory_nbytes,
                                               bool memory_known) {
    std::vector<std::string> options = {
        format_message("-D{}={}", {kAppProperty, to_valid_utf8(paths.launcher_path)}),
        format_message("-D{}={}",
                       {OWN_JAVA_FOLDER_PROPERTY, to_valid_utf8(own_java_folder(paths))}),
        "--enable-native-access=ALL-UNNAMED",
        "--add-opens=jdk.management/com.sun.management.internal=ALL-UNNAMED",
        "-XX:-UseBASE64Intrinsics",
    };
    if (first_thread_option && wants_first_thread(user_args))
        options.push_back("-XstartOnFirstThread");
    for (const std::string& param : split_java_params(lookup_key(settings, "java_params")))
        options.push_back(param);
    std::string memory =
        memory_option_for(lookup_key(settings, "memory"), memory_nbytes, memory_known);
    if (!memory.empty()) options.push_back(memory);
    return options;
}

std::vector<std::string> build_jvm_options(const BundlePaths& paths, const KeyValueList& settings,
                                           const std::vector<std::string>& user_args) {
    uint64_t nbytes = 0;
    bool known = platform_physical_memory(nbytes);
    return build_jvm_options_for(paths, settings, user_args, platform_has_start_on_first_thread,
                                 nbytes, known);
}

std::vector<std::string> split_java_params(const std::string& value) {
    std::vector<std::string> options;
    std::string token;
    bool started = false;
    bool quoted = false;
    size_t pos = 0;
    while (pos < value.size()) {
        size_t start = pos;
        uint32_t cp = 0;
        bool valid = next_code_point(value, pos, cp);
        if (valid && cp == '"') {
            quoted = !quoted;
            started = true;
        } else if (valid && !quoted && is_unicode_space(cp)) {
            if (started) options.push_back(token);
            token.clear();
            started = false;
        } else {
            token.append(value, start, pos - start);
            started = true;
        }
    }
    if (started) options.push_back(token);
    return options;
}

std::string memory_option_for(const std::string& raw, uint64_t memory_nbytes, bool memory_known) {
    std::string value = trim_unicode_space(raw);
    if (value.empty()) return std::string();
    uint64_t megabytes = 0;
    if (value.back() == '%') {
        uint64_t percent = 0;
        if (!parse_u64(trim_unicode_space(value.substr(0, value.size() - 1)), percent)) return {};
        if (!memory_known || memory_nbytes == 0) return std::string();
        // Megabytes first, so that the product stays far inside 64 bits.
        megabytes = memory_nbytes / 1048576 * std::min<uint64_t>(percent, 95) / 100;
    } else if (!parse_u64(value, megabytes)) {
        return std::string();
    }
    // The JVM refuses -Xmx0m and does not start; without the option it takes its own default.
    if (megabytes == 0) return std::string();
    return "-Xmx" + std::to_string(megabytes) + "m";
}

std::vector<std::string> build_jli_arguments(const BundlePaths& paths,
                                             const std::vector<std::string>& options,
                                             const std::vector<std::string>& user_args) {
    std::vector<std::string> args = {paths.launcher_path};
    args.insert(args.end(), options.begin(), options.end());
    args.push_back("-jar");
    args.push_back(jar_argument(paths));
    args.insert(args.end(), user_args.begin(), user_args.end());
    return args;
}

int option_with_nul(const std::vector<std::string>& options) {
    for (size_t i = 0; i < options.size(); ++i)
        if (options[i].find('\0') != std::string::npos) return static_cast<int>(i);
    return -1;
}

bool fips_configured(const KeyValueList& settings, const char* jdk_java_options) {
    const char* marker = "-Dmavromft.fips=";
    if (lookup_key(settings, "java_params").find(marker) != std::string::npos) return true;
    return jdk_java_options && is_valid_utf8(jdk_java_options) &&
           std::string(jdk_java_options).find(marker) != std::string::npos;
}

std::string fips_reason(const std::string& child_stderr) {
    for (const std::string& line : split_lines(to_valid_utf8(child_stderr)))
        if (line.compare(0, sizeof FIPS_LINE_PREFIX - 1, FIPS_LINE_PREFIX) == 0) return line;
    return "Java gave no reason.";
}

std::string fips_message(const std::string& reason, const std::string& app_folder,
                         const std::string& jar) {
    return format_message(
        "{}\n\n{} is not started (exit code {}; -Dmavromft.fips=true is in java_params of {}). "
        "Fix what this names (java -jar {} -FIPS_CHECK in {} lists it), then start {} again.",
        {reason, kAppName, std::to_string(JAVA_EXIT_FIPS), kSettingsFileName, to_valid_utf8(jar),
         to_valid_utf8(app_folder), kAppName});
}

void fips_precheck(const std::string& java_home, const std::vector<std::string>& options,
                   const KeyValueList& settings, const BundlePaths& paths) {
    const std::string& app_folder = paths.app_folder;
    if (!fips_configured(settings, getenv("JDK_JAVA_OPTIONS"))) return;
    std::vector<std::string> args;
    for (const std::string& option : options)
        if (option != "-XstartOnFirstThread") args.push_back(option);
    args.insert(args.end(), {"-jar", jar_argument(paths), "-v"});
    // The working directory is the app folder already.
    ToolResult check = run_tool_capture(join_path(java_home, "bin/java"), args);
    if (tool_exit_code(check) != static_cast<int>(JAVA_EXIT_FIPS)) return;
    report_fatal(app_folder, format_message("{}: FIPS mode could not start", {kAppName}),
                 fips_message(fips_reason(check.err), app_folder, jar_argument(paths)), false,
                 running_as_launchd_service() ? 0 : static_cast<int>(JAVA_EXIT_FIPS));
}

bool is_launchd_service_name(const char* name) {
    if (!name || !*name || !is_valid_utf8(name)) return false;
    std::string value = name;
    uint32_t cp = 0;
    size_t pos = 0;
    next_code_point(value, pos, cp);
    if (pos == value.size()) return value != "0";
    return value.compare(0, 12, "application.") != 0;
}

bool running_as_launchd_service() {
    return is_launchd_service_name(getenv("XPC_SERVICE_NAME"));
}

int call_jli_launch(JliLaunchFn launch, int argc, char** argv) {
    launched.store(launch);
    return launch(argc, argv, 0, nullptr, 0, nullptr, "25", "0.0", "java", "openjdk", 0, 1, 0, 0);
}

JliLaunchFn launched_jli() {
    return launched.load();
}

void launch_jvm(const std::string& java_home, const BundlePaths& paths,
                const std::vector<std::string>& options,
                const std::vector<std::string>& user_args) {
    std::string library = join_path(java_home, platform_jli_library);
    void* handle = dlopen(library.c_str(), RTLD_NOW | RTLD_GLOBAL);
    if (!handle) {
        const char* reason = dlerror();
        fail_cannot_start(paths.app_folder, format_message("Cannot load {}: {}",
                                                           {to_valid_utf8(library),
                                                            to_valid_utf8(reason ? reason : "")}));
    }
    auto launch = reinterpret_cast<JliLaunchFn>(dlsym(handle, "JLI_Launch"));
    if (!launch)
        fail_cannot_start(paths.app_folder,
                          format_message("No JLI_Launch in {}", {to_valid_utf8(library)}));

    // The vector lives until the process ends: the library may keep it.
    static std::vector<std::string> strings;
    static std::vector<char*> argv;
    strings = build_jli_arguments(paths, options, user_args);
    for (std::string& s : strings)
        argv.push_back(&s[0]);
    argv.push_back(nullptr);
    exit(call_jli_launch(launch, static_cast<int>(strings.size()), argv.data()));
}
