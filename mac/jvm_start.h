// Starting the JVM inside the launcher's process: the option list, the
// argument vector, the FIPS pre-check and the JLI_Launch call.
#pragma once

#include "mac/app_identity.h"
#include "mac/bundle.h"
#include "mac/key_value.h"

#include <cstdint>
#include <string>
#include <vector>

// The first-thread start: no user arguments, or exactly "-g".
bool wants_first_thread(const std::vector<std::string>& user_args);

// The option list; first_thread_option tells whether the system's Java
// launcher library knows -XstartOnFirstThread.
std::vector<std::string> build_jvm_options_for(const BundlePaths& paths,
                                               const KeyValueList& settings,
                                               const std::vector<std::string>& user_args,
                                               bool first_thread_option, uint64_t memory_nbytes,
                                               bool memory_known);
std::vector<std::string> build_jvm_options(const BundlePaths& paths, const KeyValueList& settings,
                                           const std::vector<std::string>& user_args);

std::vector<std::string> split_java_params(const std::string& value);

// "-Xmx<n>m" for the memory setting, or empty for none. A heap of 0 MB gives
// none: the JVM refuses -Xmx0m and would not start.
std::string memory_option_for(const std::string& value, uint64_t memory_nbytes, bool memory_known);

// The vector for JLI_Launch: launcher path, options, -jar, the jar, user args.
std::vector<std::string> build_jli_arguments(const BundlePaths& paths,
                                             const std::vector<std::string>& options,
                                             const std::vector<std::string>& user_args);

// An option holding a NUL byte, which no C string can carry; -1 for none.
int option_with_nul(const std::vector<std::string>& options);

bool fips_configured(const KeyValueList& settings, const char* jdk_java_options);

// The first standard-error line naming why FIPS mode failed.
std::string fips_reason(const std::string& child_stderr);

// jar: what -jar names (the bundle's own jar for a self-contained app).
std::string fips_message(const std::string& reason, const std::string& app_folder,
                         const std::string& jar = kJarName);

// Returns only when the start may go on.
void fips_precheck(const std::string& java_home, const std::vector<std::string>& options,
                   const KeyValueList& settings, const BundlePaths& paths);

bool is_launchd_service_name(const char* xpc_service_name);
bool running_as_launchd_service();

// The signature of JLI_Launch in the Java launcher library.
using JliLaunchFn = int (*)(int argc, char** argv, int jargc, const char** jargv, int appclassc,
                            const char** appclassv, const char* fullversion, const char* dotversion,
                            const char* pname, const char* lname, unsigned char javaargs,
                            unsigned char cpwildcard, unsigned char javaw, int32_t ergo);

// Calls JLI_Launch with the vector and the fixed values of the launcher.
int call_jli_launch(JliLaunchFn launch, int argc, char** argv);

// Loads the library, calls JLI_Launch and exits with its value.
[[noreturn]] void launch_jvm(const std::string& java_home, const BundlePaths& paths,
                             const std::vector<std::string>& options,
                             const std::vector<std::string>& user_args);

// JLI_Launch once called, or null. macOS' library calls main a second time
// on a new thread; that entry must only launch again.
JliLaunchFn launched_jli();
