// inflate_raw against zlib and libdeflate, and the whole-archive unpack
// against `unzip -q`, measured side by side in one run; the ratios and the
// unpack's peak memory are printed at the end.
//
// Corpora: the machine's JDK tree zipped by Info-ZIP `zip` at its default
// level (BENCH_JDK_TREE chooses another tree); it is built in a
// temporary folder when the benchmark starts, unless BENCH_ARCHIVE names one
// ("jre"); the headers of /usr/include as one stream of zlib's default level
// ("text"); the archive's entries that were compressed already ("compressed").
#include "common/crc32.h"
#include "common/crc32_paths.h"
#include "common/inflate.h"
#include "common/zip_format.h"
#include "common/zip_reader.h"

#include <benchmark/benchmark.h>
#include <libdeflate.h>
#include <zlib.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// ---- corpora --------------------------------------------------------------

struct Stream {
    const uint8_t* data;
    size_t packed;
    size_t size;
};

struct Corpus {
    std::string name;
    std::vector<uint8_t> storage; // owns the streams' bytes
    std::vector<Stream> streams;
    size_t total_out = 0;
    size_t largest = 0;
};

std::string g_temp;
std::string g_archive_path;
std::vector<uint8_t> g_archive;
std::vector<Corpus> g_corpora;

bool read_whole(const std::string& path, std::vector<uint8_t>* out, size_t limit = SIZE_MAX) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    uint8_t buf[1 << 16];
    size_t n;
    while (out->size() < limit && (n = std::fread(buf, 1, sizeof buf, f)) > 0)
        out->insert(out->end(), buf, buf + n);
    std::fclose(f);
    if (out->size() > limit) out->resize(limit);
    return true;
}

uint16_t le16(const uint8_t* p) {
    return uint16_t(p[0] | p[1] << 8);
}
uint32_t le32(const uint8_t* p) {
    return uint32_t(le16(p)) | uint32_t(le16(p + 2)) << 16;
}

// The deflated entries of the archive, straight from its central directory;
// with `incompressible`, only those that deflate shrank by less than a tenth
// (jmods, jars and other data that was compressed already).
Corpus archive_corpus(const std::vector<uint8_t>& zip, bool incompressible) {
    Corpus c;
    c.name = incompressible ? "compressed" : "jre";
    size_t end = zip.size() - kEndRecordSize;
    while (le32(&zip[end]) != kEndSignature)
        end--;
    size_t pos = le32(&zip[end + kEndDirectoryOffset]);
    for (unsigned i = 0, n = le16(&zip[end + kEndEntries]); i < n; i++) {
        const uint8_t* r = &zip[pos];
        const uint8_t* local = &zip[le32(r + kCentralLocalOffset)];
        bool pick = !incompressible || uint64_t(le32(r + kCentralPackedSize)) * 10 >=
                                           uint64_t(le32(r + kCentralSize)) * 9;
        if (le16(r + kCentralMethod) == 8 && pick) {
            const uint8_t* data = local + kLocalHeaderSize + le16(local + kLocalNameSize) +
                                  le16(local + kLocalExtraSize);
            Stream s = {data, le32(r + kCentralPackedSize), le32(r + kCentralSize)};
            c.streams.push_back(s);
            c.total_out += s.size;
            c.largest = std::max(c.largest, s.size);
        }
        pos += kCentralRecordSize + le16(r + kCentralNameSize) + le16(r + kCentralExtraSize) +
               le16(r + kCentralCommentSize);
    }
    return c;
}

// One raw deflate stream of zlib's default level over the given bytes.
Corpus deflated_corpus(const std::string& name, const std::vector<uint8_t>& raw) {
    Corpus c;
    c.name = name;
    c.storage.resize(compressBound(uLong(raw.size())) + 1024);
    z_stream z;
    std::memset(&z, 0, sizeof z);
    deflateInit2(&z, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    z.next_in = const_cast<Bytef*>(raw.data());
    z.avail_in = uInt(raw.size());
    z.next_out = c.storage.data();
    z.avail_out = uInt(c.storage.size());
    deflate(&z, Z_FINISH);
    c.storage.resize(z.total_out);
    deflateEnd(&z);
    c.streams.push_back({c.storage.data(), c.storage.size(), raw.size()});
    c.total_out = c.largest = raw.size();
    return c;
}

// Headers of the build machine: plain text, as much as 32 MiB.
std::vector<uint8_t> plain_text() {
    std::vector<uint8_t> text;
    FILE* list = popen("find /usr/include -type f -name '*.h' | sort", "r");
    char line[4096];
    while (list && text.size() < (32u << 20) && std::fgets(line, sizeof line, list)) {
        line[std::strcspn(line, "\n")] = '\0';
        read_whole(line, &text, 32u << 20);
    }
    if (list) pclose(list);
    return text;
}

int run(const std::string& cmd) {
    return std::system(cmd.c_str());
}

bool build_corpora() {
    char tmpl[] = "/tmp/bench_inflate.XXXXXX";
    if (!mkdtemp(tmpl)) return false;
    g_temp = tmpl;
    const char* env_tree = std::getenv("BENCH_JDK_TREE");
    std::string tree = env_tree ? env_tree : "/usr/lib/jvm/java-17-openjdk-amd64";
    std::string parent = tree.substr(0, tree.find_last_of('/'));
    std::string base = tree.substr(tree.find_last_of('/') + 1);
    if (const char* given = std::getenv("BENCH_ARCHIVE")) {
        g_archive_path = given; // an archive of that tree made earlier
    } else {
        g_archive_path = g_temp + "/jre.zip";
        std::fprintf(stderr, "zipping %s with Info-ZIP zip (default level)...\n", tree.c_str());
        if (run("cd '" + parent + "' && zip -q -r '" + g_archive_path + "' '" + base + "'") != 0)
            return false;
    }
    if (!read_whole(g_archive_path, &g_archive)) return false;
    g_corpora.push_back(archive_corpus(g_archive, false));
    g_corpora.push_back(deflated_corpus("text", plain_text()));
    g_corpora.push_back(archive_corpus(g_archive, true));
    return true;
}

size_t packed_size(const Corpus& c) {
    size_t n = 0;
    for (const Stream& s : c.streams)
        n += s.packed;
    return n;
}

// ---- inflate throughput ------------------------------------------------------

enum Impl { kOurs, kZlib, kLibdeflate };
const char* kImplName[] = {"inflate_raw", "zlib", "libdeflate"};

void bm_inflate(benchmark::State& state, const Corpus* c, Impl impl) {
    std::vector<uint8_t> out(c->largest + 1);
    z_stream z;
    std::memset(&z, 0, sizeof z);
    inflateInit2(&z, -15);
    libdeflate_decompressor* d = libdeflate_alloc_decompressor();
    for (auto _ : state) {
        for (const Stream& s : c->streams) {
            size_t produced = 0;
            bool ok;
            if (impl == kOurs) {
                ok = inflate_raw(s.data, s.packed, out.data(), s.size, &produced) == 0;
            } else if (impl == kZlib) {
                inflateReset(&z);
                z.next_in = const_cast<Bytef*>(s.data);
                z.avail_in = uInt(s.packed);
                z.next_out = out.data();
                z.avail_out = uInt(s.size);
                ok = inflate(&z, Z_FINISH) == Z_STREAM_END;
                produced = s.size - z.avail_out;
            } else {
                ok = libdeflate_deflate_decompress(d, s.data, s.packed, out.data(), s.size,
                                                   &produced) == LIBDEFLATE_SUCCESS;
            }
            if (!ok || produced != s.size) {
                state.SkipWithError("a stream did not decode");
                break;
            }
            benchmark::DoNotOptimize(out.data());
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(c->total_out));
    libdeflate_free_decompressor(d);
    inflateEnd(&z);
}

// CRC-32 as the unpack checks every entry, over the decoded bytes of the
// corpus's largest stream (its speed does not depend on the bytes). One
// buffer, freed at the end, keeps the later peak-memory figures as they were.
// "crc32/jre" is the path crc32_update takes; the tables are measured beside it.
typedef uint32_t (*CrcPath)(uint32_t, const uint8_t*, size_t);

void bm_crc32(benchmark::State& state, const Corpus* c, CrcPath update) {
    const Stream* largest = &c->streams[0];
    for (const Stream& s : c->streams)
        if (s.size > largest->size) largest = &s;
    std::vector<uint8_t> decoded(largest->size);
    size_t produced = 0;
    if (inflate_raw(largest->data, largest->packed, decoded.data(), decoded.size(), &produced) !=
        0) {
        state.SkipWithError("a stream did not decode");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(update(0, decoded.data(), decoded.size()));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(decoded.size()));
}

// ---- whole-archive unpack ---------------------------------------------------

bool make_parents(std::string& path, size_t from) {
    for (size_t i = path.find('/', from); i != std::string::npos; i = path.find('/', i + 1)) {
        path[i] = '\0';
        int r = mkdir(path.c_str(), 0755);
        path[i] = '/';
        if (r != 0 && errno != EEXIST) return false;
    }
    return true;
}

struct PosixWriter {
    std::string target;
};

// The benchmark's stand-in for the Windows writer: plain POSIX calls.
int posix_write(void* context, const UnpackedEntry& entry, uint32_t* system_error) {
    const std::string& target = static_cast<PosixWriter*>(context)->target;
    std::string path = target + "/" + entry.path;
    if (entry.is_folder) {
        path += '/';
        if (!make_parents(path, target.size() + 1)) {
            *system_error = uint32_t(errno);
            return 1;
        }
        return 0;
    }
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0 && errno == ENOENT && make_parents(path, target.size() + 1))
        fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        *system_error = uint32_t(errno);
        return 1;
    }
    size_t done = 0;
    while (done < entry.size) {
        ssize_t n = write(fd, entry.data + done, entry.size - done);
        if (n <= 0) {
            *system_error = uint32_t(errno);
            close(fd);
            return 1;
        }
        done += size_t(n);
    }
    close(fd);
    return 0;
}

int unpack(const std::vector<uint8_t>& archive, const std::string& target) {
    mkdir(target.c_str(), 0755);
    PosixWriter w = {target};
    UnzipFailure failure;
    if (unzip_archive_entries(archive.data(), archive.size(), posix_write, &w, &failure) != 0) {
        std::fprintf(stderr, "unpack failed: %s (%u)\n", failure.reason, failure.system_error);
        return 1;
    }
    return 0;
}

void bm_unpack_ours(benchmark::State& state) {
    std::string target = g_temp + "/ours";
    for (auto _ : state) {
        state.PauseTiming();
        run("rm -rf '" + target + "'");
        state.ResumeTiming();
        if (unpack(g_archive, target) != 0) state.SkipWithError("unpack failed");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(g_corpora[0].total_out));
}

void bm_unpack_unzip(benchmark::State& state) {
    std::string target = g_temp + "/unzip";
    for (auto _ : state) {
        state.PauseTiming();
        run("rm -rf '" + target + "' && mkdir '" + target + "'");
        state.ResumeTiming();
        if (run("unzip -q '" + g_archive_path + "' -d '" + target + "'") != 0)
            state.SkipWithError("unzip failed");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(g_corpora[0].total_out));
}

// ---- peak memory --------------------------------------------------------------

// Runs `args` as a fresh process and returns its peak resident set in bytes.
long peak_rss_of(const std::vector<std::string>& args) {
    pid_t pid = fork();
    if (pid == 0) {
        std::vector<char*> argv;
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    struct rusage usage;
    if (pid < 0 || wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0)
        return -1;
    return usage.ru_maxrss * 1024L;
}

// The child side: read the archive into memory and unpack it, nothing else.
int measure_unpack_main(const char* archive_path, const char* target) {
    std::vector<uint8_t> archive;
    struct stat st;
    if (stat(archive_path, &st) != 0) return 1;
    archive.reserve(size_t(st.st_size));
    if (!read_whole(archive_path, &archive)) return 1;
    return unpack(archive, target);
}

// ---- report -----------------------------------------------------------------

struct Collector : benchmark::ConsoleReporter {
    // A reporter of one's own is not told --benchmark_color; colour only a terminal.
    Collector() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}
    std::map<std::string, double> rate; // bytes per second by benchmark name
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            auto it = r.counters.find("bytes_per_second");
            // With --benchmark_repetitions the median (reported last) counts.
            bool aggregate = r.run_type == Run::RT_Aggregate;
            if (aggregate && r.aggregate_name != "median") continue;
            if (it != r.counters.end() && !r.error_occurred)
                rate[r.run_name.function_name] = it->second.value;
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

double mb(double bytes) {
    return bytes / 1e6;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "--measure-unpack") == 0)
        return measure_unpack_main(argv[2], argv[3]);
    benchmark::Initialize(&argc, argv);
    if (!build_corpora()) {
        std::fprintf(stderr, "could not build the corpora (zip, the JDK tree, /usr/include)\n");
        return 1;
    }
    for (const Corpus& c : g_corpora)
        std::fprintf(stderr, "corpus %s: %zu streams, %.1f MB -> %.1f MB\n", c.name.c_str(),
                     c.streams.size(), mb(double(packed_size(c))), mb(double(c.total_out)));
    for (const Corpus& c : g_corpora)
        for (Impl impl : {kOurs, kZlib, kLibdeflate})
            benchmark::RegisterBenchmark(("inflate/" + c.name + "/" + kImplName[impl]).c_str(),
                                         bm_inflate, &c, impl)
                ->Unit(benchmark::kMillisecond)
                ->MinTime(2.0);
    benchmark::RegisterBenchmark("crc32/jre", bm_crc32, &g_corpora[0], crc32_update)
        ->Unit(benchmark::kMillisecond)
        ->MinTime(1.0);
    benchmark::RegisterBenchmark("crc32/jre/tables", bm_crc32, &g_corpora[0], crc32_update_tables)
        ->Unit(benchmark::kMillisecond)
        ->MinTime(1.0);
    benchmark::RegisterBenchmark("unpack/inflate_raw", bm_unpack_ours)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3)
        ->UseRealTime();
    benchmark::RegisterBenchmark("unpack/unzip", bm_unpack_unzip)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3)
        ->UseRealTime();
    Collector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);

    std::printf("\nThroughput in MB of output per second, and ratios:\n");
    for (const Corpus& c : g_corpora) {
        std::string p = "inflate/" + c.name + "/";
        double ours = collector.rate[p + "inflate_raw"], z = collector.rate[p + "zlib"],
               ld = collector.rate[p + "libdeflate"];
        std::printf("  %-10s inflate_raw %7.1f  zlib %7.1f  libdeflate %7.1f   "
                    "inflate_raw/zlib %.2f  inflate_raw/libdeflate %.2f\n",
                    c.name.c_str(), mb(ours), mb(z), mb(ld), z > 0 ? ours / z : 0,
                    ld > 0 ? ours / ld : 0);
    }
    bool clmul = false;
#if CRC32_HAS_CLMUL
    clmul = crc32_clmul_usable();
#endif
    double crc_chosen = collector.rate["crc32/jre"],
           crc_tables = collector.rate["crc32/jre/tables"];
    std::printf("  crc32      %s %7.1f  tables %7.1f   ratio %.2f\n", clmul ? "clmul " : "tables",
                mb(crc_chosen), mb(crc_tables), crc_tables > 0 ? crc_chosen / crc_tables : 0);
    double u_ours = collector.rate["unpack/inflate_raw"], u_unzip = collector.rate["unpack/unzip"];
    std::printf("  unpack     inflate_raw %7.1f  unzip -q %7.1f   speed ratio %.2f "
                "(above 1: faster than unzip), time ratio %.3f\n",
                mb(u_ours), mb(u_unzip), u_unzip > 0 ? u_ours / u_unzip : 0,
                u_ours > 0 ? u_unzip / u_ours : 0);
    // Where the unpack's time goes: inflating and checking every entry, and
    // the rest (reading the directory, allocation, the writes).
    double jre_bytes = double(g_corpora[0].total_out),
           inflating = collector.rate["inflate/jre/inflate_raw"],
           checking = collector.rate["crc32/jre"];
    if (u_ours > 0 && inflating > 0 && checking > 0) {
        double total = jre_bytes / u_ours, inflate_s = jre_bytes / inflating,
               crc_s = jre_bytes / checking;
        std::printf("  unpack split: %.0f ms = inflate %.0f ms + CRC-32 %.0f ms + the rest "
                    "(directory, allocation, writes) %.0f ms\n",
                    total * 1e3, inflate_s * 1e3, crc_s * 1e3, (total - inflate_s - crc_s) * 1e3);
    }

    // Same bytes as unzip, then the peak memory of a fresh unpacking process.
    std::string ours = g_temp + "/ours", theirs = g_temp + "/unzip";
    std::string tree_base = std::getenv("BENCH_JDK_TREE") ? std::getenv("BENCH_JDK_TREE")
                                                          : "/usr/lib/jvm/java-17-openjdk-amd64";
    tree_base = tree_base.substr(tree_base.find_last_of('/') + 1);
    int same = run("diff -r -q '" + ours + "' '" + theirs + "/" + tree_base + "' >/dev/null");
    std::printf("  unpacked tree %s the one of unzip\n",
                same == 0 ? "is identical to" : "DIFFERS from");

    run("rm -rf '" + ours + "'");
    char self[4096];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    self[n > 0 ? n : 0] = '\0';
    long peak = peak_rss_of({self, "--measure-unpack", g_archive_path, ours});
    run("rm -rf '" + theirs + "' && mkdir '" + theirs + "'");
    long unzip_peak = peak_rss_of({"/usr/bin/unzip", "-q", g_archive_path, "-d", theirs});
    double budget = double(g_archive.size() + g_corpora[0].largest) + 16.0 * 1048576;
    std::printf("  peak memory of the unpack: %.1f MiB; archive %.1f MiB + largest entry %.1f MiB "
                "+ 16 MiB = %.1f MiB (%s); unzip -q: %.1f MiB\n",
                double(peak) / 1048576, double(g_archive.size()) / 1048576,
                double(g_corpora[0].largest) / 1048576, budget / 1048576,
                peak >= 0 && double(peak) <= budget ? "within" : "OVER",
                double(unzip_peak) / 1048576);
    run("rm -rf '" + g_temp + "'");
    return 0;
}
