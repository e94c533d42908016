// The own-Java installation of one archive from an Adoptium service on the
// loopback host, timed step by step with the launcher's own operations, then
// as one install_own_java call in a child process whose peak memory is
// reported. Run it through bench_install.py, which makes a signed archive and
// serves it:
//
//   bench_install <API base> <work folder>
#include "common/json_scan.h"
#include "mac/curl.h"
#include "mac/file_writes.h"
#include "mac/files.h"
#include "mac/install.h"
#include "mac/openpgp_openssl.h"
#include "mac/swap.h"
#include "mac/tool_runner.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

std::string value(const std::string& text, const char* key) {
    std::string found;
    json_find_value(text, key, &found);
    return found;
}

int fail(const char* what) {
    fprintf(stderr, "bench_install: %s failed\n", what);
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) return fail("usage: bench_install <API base> <work folder>;");
    ignore_sigpipe();
    std::string api = argv[1];
    std::string steps_app = join_path(argv[2], "steps");
    std::string whole_app = join_path(argv[2], "whole");
    make_folders(steps_app);
    make_folders(join_path(whole_app, "backup/updates"));
    write_whole_file(join_path(whole_app, "backup/updates/java_policy"), "api=" + api + "\n");

    auto start = Clock::now();
    std::string releases;
    std::string assets;
    if (!fetch_text(api + "info/available_releases", releases)) return fail("release query");
    std::string feature = value(releases, "most_recent_lts");
    if (!fetch_text(api + "assets/latest/" + feature + "/hotspot?x", assets))
        return fail("asset query");
    double queries = seconds_since(start);
    size_t offset = 0;
    size_t nbytes = 0;
    if (!find_package_object(assets, &offset, &nbytes)) return fail("package");
    std::string package = assets.substr(offset, nbytes);
    std::string download = join_path(steps_app, "Java.download");

    start = Clock::now();
    std::string ignored;
    int download_fd = create_fresh_file(download, 0600);
    if (download_fd < 0 || !curl_fetch(value(package, "link"), download_fd, ignored))
        return fail("download");
    double download_s = seconds_since(start);

    start = Clock::now();
    ToolStreams input;
    input.input_fd = lseek(download_fd, 0, SEEK_SET) == 0 ? download_fd : -1;
    ToolResult shasum = run_tool_capture("/usr/bin/shasum", {"-a", "256", "-"}, input);
    double checksum_s = seconds_since(start);
    if (shasum.out.compare(0, 64, value(package, "checksum")) != 0) return fail("checksum");

    start = Clock::now();
    std::string signature;
    std::string reason;
    if (!curl_fetch(value(package, "signature_link"), -1, signature) ||
        !verify_signature_with_openssl(steps_app, download_fd, signature,
                                       static_cast<uint64_t>(time(nullptr)), reason))
        return fail("signature");
    double signature_s = seconds_since(start);

    start = Clock::now();
    std::string staged = join_path(steps_app, "Java.new");
    make_folders(staged);
    input.input_fd = lseek(download_fd, 0, SEEK_SET) == 0 ? download_fd : -1;
    if (!tool_succeeded(run_tool_capture(
            "/usr/bin/tar", {"-xzf", "-", "-C", staged, "--strip-components=1"}, input)))
        return fail("unpacking");
    double unpack_s = seconds_since(start);

    start = Clock::now();
    if (!java_runs_here(staged)) return fail("test run");
    double test_run_s = seconds_since(start);

    struct stat st;
    fstat(download_fd, &st);
    close(download_fd);
    printf("archive: %.1f MB\n", static_cast<double>(st.st_size) / 1e6);
    printf("steps (s): queries %.3f  download %.3f  checksum %.3f  signature %.3f  "
           "unpacking %.3f  test run %.3f\n",
           queries, download_s, checksum_s, signature_s, unpack_s, test_run_s);

    int report[2];
    if (pipe(report) != 0) return fail("pipe");
    start = Clock::now();
    pid_t child = fork();
    if (child == 0) {
        install_own_java(whole_app, whole_app, false);
        struct rusage usage;
        getrusage(RUSAGE_SELF, &usage);
        long peak_kb = usage.ru_maxrss;
        write(report[1], &peak_kb, sizeof peak_kb);
        _exit(0);
    }
    close(report[1]);
    long peak_kb = 0;
    read(report[0], &peak_kb, sizeof peak_kb);
    waitpid(child, nullptr, 0);
    double whole_s = seconds_since(start);
    if (!path_exists(join_path(whole_app, "Java/mavroftp-java.txt"))) return fail("installation");
    printf("whole install_own_java: %.3f s, peak memory of the launcher process %ld kB\n", whole_s,
           peak_kb);
    return 0;
}
