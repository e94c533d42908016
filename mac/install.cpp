#include "mac/install.h"

#include "common/adoptium_key.h"
#include "common/adoptium_package.h"
#include "common/disk_space_need.h"
#include "common/java_policy.h"
#include "common/java_version.h"
#include "common/json_scan.h"
#include "common/own_java_install.h"
#include "common/own_java_marker.h"
#include "mac/app_identity.h"
#include "mac/curl.h"
#include "mac/dialogs.h"
#include "mac/file_writes.h"
#include "mac/files.h"
#include "mac/java_discovery.h"
#include "mac/key_value.h"
#include "mac/openpgp_openssl.h"
#include "mac/own_java_actions.h"
#include "mac/platform.h"
#include "mac/proxy.h"
#include "mac/swap.h"
#include "mac/text.h"
#include "mac/tool_runner.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

// A drive with less than this free after a failed write is full.
constexpr uint64_t kFullDiskMb = 1;

// What Adoptium names for the JRE to install.
struct AdoptiumJre {
    std::string feature;
    std::string track;
    std::string link;
    std::string checksum;
    std::string name;
    std::string signature_link;
    std::string release_name;
    std::string size; // decimal bytes, or empty when the answer names none
};

std::string json_value(const std::string& text, const char* key) {
    std::string value;
    json_find_value(text, key, &value);
    return value;
}

// Java 21 or later that this process can load.
bool java_version_will_do(const std::string& home) {
    std::string processors;
    return is_usable_java_feature(read_release_feature(home)) && java_runs_here(home, processors);
}

// Another Java 21 or later that the discovery would find makes an own Java
// unnecessary.
bool system_java_will_do() {
    std::string home;
    const char* java_home = getenv("JAVA_HOME");
    if (java_home && resolve_java_home(java_home, home) && java_version_will_do(home)) return true;
    return query_java_home_tool(
               {"-v", format_message("{}+", {std::to_string(MINIMUM_JAVA_FEATURE)})}, home) &&
           java_version_will_do(home);
}

uint64_t seconds_now() {
    time_t now = time(nullptr);
    return now < 0 ? 0 : static_cast<uint64_t>(now);
}

// The first whitespace-separated word of the text.
std::string first_word(const std::string& text) {
    size_t begin = std::string::npos;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t start = pos;
        uint32_t c = 0;
        next_code_point(text, pos, c);
        if (is_unicode_space(c)) {
            if (begin != std::string::npos) return text.substr(begin, start - begin);
        } else if (begin == std::string::npos) {
            begin = start;
        }
    }
    return begin == std::string::npos ? "" : text.substr(begin);
}

// The uncompressed size that a gzip stream names in its last four bytes
// (modulo 2^32, which a JRE's tar stays far below); false when unreadable.
bool gzip_unpacked_nbytes(int fd, uint64_t* nbytes_out) {
    struct stat st;
    unsigned char tail[4];
    if (fstat(fd, &st) != 0 || st.st_size < 18 ||
        pread(fd, tail, sizeof tail, st.st_size - 4) != static_cast<ssize_t>(sizeof tail))
        return false;
    *nbytes_out = static_cast<uint64_t>(tail[0]) | static_cast<uint64_t>(tail[1]) << 8 |
                  static_cast<uint64_t>(tail[2]) << 16 | static_cast<uint64_t>(tail[3]) << 24;
    return true;
}

struct InstallRun {
    PosixOwnJava own;
    std::string app;
    std::string java;              // the own Java once in place
    std::string download;          // Java.download: the archive while it is checked
    std::string api;               // the policy's Adoptium base, with its slash
    bool interactive = false;      // the download notice may show
    int download_fd = -1;          // Java.download as created: hashed, checked, unpacked
    bool download_is_ours = false; // from the download on, a failure removes Java.download
    uint64_t unpacked_nbytes = 0;  // what the archive says it holds, 0 when unknown
    ProgressDialog dialog;
    AdoptiumJre asset;
};

void log_line(const InstallRun& run, const std::string& message) {
    append_log_message(run.app, message);
}

// A fetch refuses an address with a user name or password in it without a
// word; the log says so before the step's own line.
void note_refused_address(const InstallRun& run, const std::string& url) {
    if (fetch_rule(url) == FetchRule::user_info)
        log_line(run, format_message("{} holds a user name or password before its host: not "
                                     "fetched.",
                                     {to_valid_utf8(url)}));
}

// True when the own Java's file system has `need_mb` free for the launcher,
// or when that cannot be found out; otherwise logs the shortage.
bool enough_disk_space(const InstallRun& run, uint64_t need_mb, const char* purpose) {
    struct statvfs fs;
    const std::string& folder = run.own.folder;
    if (statvfs(folder.c_str(), &fs) != 0) return true;
    uint64_t free_mb = static_cast<uint64_t>(fs.f_bavail) * fs.f_frsize >> 20;
    if (free_mb >= need_mb) return true;
    log_line(run, format_message("There is not enough free disk space for Java in {}: it needs "
                                 "about {} MB {}, and the drive has {} MB free. Free some space "
                                 "on it (or install Java " RECOMMENDED_JAVA_TEXT
                                 " or later yourself), then open {} "
                                 "again.",
                                 {to_valid_utf8(folder), std::to_string(need_mb), purpose,
                                  std::to_string(free_mb), kAppName}));
    return false;
}

// After a download or unpacking that failed, the free space is looked at
// again: a full drive is named as such, in the words of the check before.
void name_full_disk(const InstallRun& run, uint64_t need_mb, const char* purpose) {
    struct statvfs fs;
    if (statvfs(run.own.folder.c_str(), &fs) != 0) return;
    if ((static_cast<uint64_t>(fs.f_bavail) * fs.f_frsize >> 20) >= kFullDiskMb) return;
    enough_disk_space(run, need_mb, purpose);
}

// " (cause)" for a log line that ends after it, or nothing.
std::string cause_part(const std::string& cause) {
    return cause.empty() ? "" : " (" + cause + ")";
}

void remove_download(InstallRun& run) {
    if (!run.download_is_ours) return;
    if (run.download_fd >= 0) close(run.download_fd);
    run.download_fd = -1;
    unlink(run.download.c_str());
    run.download_is_ours = false;
}

// The tools read the download from its start through their standard input;
// its input_fd stays -1 when the descriptor cannot be rewound.
ToolStreams download_as_input(const InstallRun& run) {
    ToolStreams streams;
    if (lseek(run.download_fd, 0, SEEK_SET) == 0) streams.input_fd = run.download_fd;
    return streams;
}

bool ask_adoptium(InstallRun& run, const std::string& api) {
    std::string releases_url = adoptium_releases_query(api);
    ProxyChoice proxy = select_proxy(releases_url);
    if (!proxy.note.empty()) log_line(run, format_message("Adoptium is asked {}.", {proxy.note}));

    std::string releases;
    const char* release_key = feature_release_key(run.asset.track);
    if (!fetch_text(releases_url, releases) ||
        !json_find_value(releases, release_key, &run.asset.feature)) {
        note_refused_address(run, releases_url);
        log_line(run,
                 format_message("Adoptium could not be asked for Temurin's newest release ({}).",
                                {to_valid_utf8(api)}));
        return false;
    }
    const std::string& feature = run.asset.feature;

    std::string assets;
    std::string assets_url =
        adoptium_asset_query(api, feature, platform_adoptium_os, platform_adoptium_arch);
    if (!fetch_text(assets_url, assets)) {
        note_refused_address(run, assets_url);
        log_line(run, format_message("Adoptium has no Temurin JRE {} for macOS on Apple Silicon.",
                                     {feature}));
        return false;
    }

    size_t offset = 0;
    size_t nbytes = 0;
    bool has_package = find_package_object(assets, &offset, &nbytes);
    run.asset.release_name = json_value(assets, "release_name");
    if (!has_package || run.asset.release_name.empty()) {
        log_line(run,
                 format_message("Adoptium's answer has no package for Temurin JRE {}.", {feature}));
        return false;
    }
    std::string package = assets.substr(offset, nbytes);
    run.asset.link = json_value(package, "link");
    run.asset.checksum = lowercase_text(json_value(package, "checksum"));
    run.asset.name = json_value(package, "name");
    run.asset.signature_link = json_value(package, "signature_link");
    run.asset.size = json_value(package, "size");
    if (!package_is_complete(run.asset.link, run.asset.checksum, run.asset.name)) {
        log_line(run, format_message("Adoptium's answer for Temurin JRE {} is not complete.",
                                     {feature}));
        return false;
    }
    return true;
}

bool download_and_check_signature(InstallRun& run, std::string& sentence_out) {
    const std::string& name = run.asset.name;
    if (run.asset.signature_link.empty()) {
        sentence_out = format_message("Adoptium's answer names no GPG signature for {}", {name});
        return false;
    }
    std::string signature;
    if (!curl_fetch(run.asset.signature_link, -1, signature)) {
        note_refused_address(run, run.asset.signature_link);
        sentence_out = format_message("the GPG signature of {} could not be downloaded ({})",
                                      {name, run.asset.signature_link});
        return false;
    }
    std::string reason;
    if (verify_signature_with_openssl(run.own.folder, run.download_fd, signature, seconds_now(),
                                      reason))
        return true;
    sentence_out = format_message("{} is not signed by Adoptium's signing key {} ({})",
                                  {name, kAdoptiumKeyFingerprint, reason});
    return false;
}

// Unpacks into the folder the engine made new for it; on failure `cause_out`
// says why when the step knows it.
bool unpack_into(InstallRun& run, const std::string& folder, std::string& cause_out) {
    // Unpacked from the descriptor that was hashed and checked, not from
    // whatever the name leads to by now. Its standard error is kept for the
    // cause of a failure.
    ToolStreams input = download_as_input(run);
    ToolResult tar =
        input.input_fd >= 0
            ? run_tool_capture("/usr/bin/tar", {"-xzf", "-", "-C", folder, "--strip-components=1"},
                               input)
            : ToolResult();
    if (tool_succeeded(tar)) return true;
    cause_out = input.input_fd >= 0 ? tool_failure_cause("tar", tar)
                                    : "the download could not be read again";
    return false;
}

// Whether this start installs an own Java: no java folder stands beside
// Java, and the policy or the lack of a system Java asks for it. Keeps the
// API base and the track of the policy.
bool own_java_wanted(InstallRun& run) {
    if (path_exists(join_path(run.app, "java"))) return false;
    KeyValueList policy = read_key_value_list(join_path(run.app, JAVA_POLICY_PATH.text));
    if (!policy_says_install_own(lookup_key(policy, "install_own")) && system_java_will_do())
        return false;

    std::string api = lookup_key(policy, "api");
    run.api = api_base_with_slash(api.empty() ? DEFAULT_ADOPTIUM_API : api);
    run.asset.track =
        track_follows_latest(lookup_key(policy, "track")) ? "latest" : DEFAULT_JAVA_TRACK;
    return true;
}

// Into a Java.download that this start makes, after what an earlier one left
// is gone.
bool download_archive(InstallRun& run) {
    if (!run.asset.size.empty() &&
        !enough_disk_space(run, download_space_need_mb(run.asset.size.c_str()),
                           "to be downloaded and unpacked"))
        return false;
    unlink(run.download.c_str());

    // The app folder may be one that others can write. curl writes into a
    // file that the launcher made itself, following no link, and every later
    // step reads that file through this descriptor, never by its name.
    // Nobody else may write it.
    std::string ignored;
    std::string cause;
    run.download_is_ours = true;
    run.download_fd = create_fresh_file(run.download, 0600);
    if (run.download_fd < 0) cause = os_error_text(errno);
    if (run.download_fd < 0 || !curl_fetch(run.asset.link, run.download_fd, ignored, &cause)) {
        note_refused_address(run, run.asset.link);
        log_line(run, format_message("{} could not be downloaded{}.",
                                     {run.asset.name, cause_part(cause)}));
        // Without a size named, what was written so far is the least it needs.
        struct stat written;
        std::string size = run.asset.size;
        if (size.empty() && run.download_fd >= 0 && fstat(run.download_fd, &written) == 0)
            size = std::to_string(written.st_size);
        name_full_disk(run, download_space_need_mb(size.empty() ? "0" : size.c_str()),
                       "to be downloaded and unpacked");
        return false;
    }
    return true;
}

bool checksum_matches(InstallRun& run) {
    ToolStreams input = download_as_input(run);
    ToolResult shasum = input.input_fd >= 0
                            ? run_tool_capture("/usr/bin/shasum", {"-a", "256", "-"}, input)
                            : ToolResult();
    std::string computed =
        shasum.started ? lowercase_text(first_word(to_valid_utf8(shasum.out))) : "";
    if (computed == run.asset.checksum) return true;
    log_line(run, format_message("{} has the SHA-256 {}, Adoptium names {}: not used.",
                                 {run.asset.name, computed, run.asset.checksum}));
    return false;
}

bool signature_accepted(InstallRun& run) {
    std::string sentence;
    if (!download_and_check_signature(run, sentence)) {
        log_line(run, format_message(
                          "{}: not used. Install Java {} or later yourself, then open {} again.",
                          {sentence, std::to_string(MINIMUM_JAVA_FEATURE), kAppName}));
        return false;
    }
    log_line(run, format_message("{} is signed by Adoptium's signing key.", {run.asset.name}));
    return true;
}

InstallRun& run_of(void* context) {
    return *static_cast<InstallRun*>(context);
}

bool wanted(void* context) {
    return own_java_wanted(run_of(context));
}

void begin(void* context) {
    InstallRun& run = run_of(context);
    log_line(run,
             format_message(
                 "No Java {} or later on this Mac: downloading Eclipse Temurin's JRE ({}) "
                 "from Adoptium into {}",
                 {std::to_string(MINIMUM_JAVA_FEATURE), run.asset.track, to_valid_utf8(run.java)}));
    if (run.interactive) run.dialog = show_progress_dialog();
}

bool ask(void* context) {
    InstallRun& run = run_of(context);
    return ask_adoptium(run, run.api);
}

bool download(void* context) {
    InstallRun& run = run_of(context);
    return download_archive(run) && checksum_matches(run);
}

bool check_signature(void* context) {
    return signature_accepted(run_of(context));
}

// When the drive has room for what the archive says it holds.
bool room_to_unpack(void* context) {
    InstallRun& run = run_of(context);
    return !gzip_unpacked_nbytes(run.download_fd, &run.unpacked_nbytes) ||
           enough_disk_space(run, unpacked_space_need_mb(run.unpacked_nbytes), "unpacked");
}

bool unpack(void* context, OwnJavaPlace into) {
    InstallRun& run = run_of(context);
    std::string cause;
    bool unpacked = unpack_into(run, own_java_path(run.own, into), cause);
    if (!unpacked) {
        log_line(run, format_message("{} could not be unpacked, or its java does not run{}.",
                                     {run.asset.name, cause_part(cause)}));
        name_full_disk(run, unpacked_space_need_mb(run.unpacked_nbytes), "unpacked");
    }
    remove_download(run);
    return unpacked;
}

size_t marker_text(void* context, char* out, size_t capacity) {
    InstallRun& run = run_of(context);
    ToolResult date = run_tool_capture("/bin/date", {"-u", "+%Y-%m-%dT%H:%M:%SZ"});
    std::string installed = date.started ? trim_unicode_space(to_valid_utf8(date.out)) : "";
    std::string marker = own_java_marker_text(
        {run.asset.release_name, run.asset.feature, run.asset.track, platform_adoptium_os,
         platform_adoptium_arch, run.asset.name, run.asset.checksum, installed});
    size_t nbytes = marker.size() < capacity ? marker.size() : capacity;
    memcpy(out, marker.data(), nbytes);
    return nbytes;
}

const char* release_name(void* context) {
    return run_of(context).asset.release_name.c_str();
}

void show_stage(void*, InstallStage) {}

void wait_a_second(void*) {
    sleep(1);
}

void note(void* context, const InstallNote& n) {
    InstallRun& run = run_of(context);
    std::string at = to_valid_utf8(own_java_path(run.own, n.place));
    std::string error = os_error_text(static_cast<int>(n.error));
    const std::string& name = run.asset.name;
    switch (n.event) {
    case InstallEvent::java_is_file:
        // Nothing could be put in place there; say so before a download is wasted.
        log_line(run, format_message("{} is a file where the folder of the own Java belongs. "
                                     "Remove or rename it, then open {} again.",
                                     {at, kAppName}));
        break;
    case InstallEvent::java_is_link:
        log_line(run, format_message("{} is a link, not a folder: it is not used as the own Java, "
                                     "and what it links to is left alone. Remove the link, then "
                                     "open {} again.",
                                     {at, kAppName}));
        break;
    case InstallEvent::link_removed:
        log_line(run, format_message("{} was a link where the own Java keeps its files: the link "
                                     "is removed, and what it linked to is left alone.",
                                     {at}));
        break;
    case InstallEvent::unfinished_found:
        log_line(run, format_message("An earlier download of Java into {} did not finish; it is "
                                     "removed and started again.",
                                     {at}));
        break;
    case InstallEvent::unfinished_stuck:
        log_line(run, format_message("The unfinished Java in {} could not be removed. Delete that "
                                     "folder and open {} again.",
                                     {at, kAppName}));
        break;
    case InstallEvent::unmarked_set_aside:
        log_line(run, format_message("{} has no own-Java marker and its java does not run here: "
                                     "it is moved to {}, and an own Java is installed.",
                                     {at, to_valid_utf8(own_java_path(run.own, n.to))}));
        break;
    case InstallEvent::unmarked_stuck:
        log_line(run, format_message("{} has no own-Java marker and its java does not run here, "
                                     "and it could not be moved aside: {}. Remove it, then open "
                                     "{} again.",
                                     {at, error, kAppName}));
        break;
    case InstallEvent::spare_stuck:
        log_line(run, format_message("{}, left by an earlier start, could not be removed. Delete "
                                     "that folder and open {} again.",
                                     {at, kAppName}));
        break;
    case InstallEvent::folder_not_made:
        log_line(run, format_message("{} could not be unpacked, or its java does not run ({}).",
                                     {name, error}));
        break;
    case InstallEvent::does_not_run:
        log_line(run,
                 format_message("{} could not be unpacked, or its java does not run.", {name}));
        break;
    case InstallEvent::marker_not_written:
    case InstallEvent::not_put_in_place:
        log_line(run, format_message("The new Java could not be put in place at {}.",
                                     {to_valid_utf8(run.java)}));
        break;
    case InstallEvent::installed:
        close_progress_dialog(run.dialog);
        log_line(run, format_message("{}'s own Java: Temurin {} is in {}.",
                                     {kAppName, run.asset.release_name, at}));
        break;
    }
}

void end(void* context) {
    InstallRun& run = run_of(context);
    // What a failed step leaves of this start's own download goes.
    remove_download(run);
    close_progress_dialog(run.dialog);
}

} // namespace

void install_own_java(const std::string& app_folder, const std::string& java_folder,
                      bool interactive) {
    InstallRun run;
    run.app = app_folder;
    run.own = {java_folder, std::string(), app_folder};
    run.interactive = interactive;
    run.java = join_path(java_folder, OWN_JAVA_FOLDER);
    run.download = join_path(java_folder, JAVA_DOWNLOAD_FILE);
    InstallSteps steps = {
        &run,           wanted, begin,       ask,          download,   check_signature,
        room_to_unpack, unpack, marker_text, release_name, show_stage, wait_a_second,
        nullptr,        note,   end};
    run_own_java_install(posix_own_java_actions(&run.own), steps);
}
