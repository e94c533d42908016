// Archives of real producers, made at test time: each one unpacks to exactly
// the bytes that Info-ZIP's unzip gives (top folder taken off, loose files at
// the top skipped), or is refused with its reason.
#include "zip_test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>

namespace fs = std::filesystem;

namespace {

std::vector<uint8_t> read_file(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

void write_file(const fs::path& p, const std::vector<uint8_t>& d) {
    fs::create_directories(p.parent_path());
    std::ofstream f(p, std::ios::binary);
    f.write(reinterpret_cast<const char*>(d.data()), std::streamsize(d.size()));
}

bool have(const char* tool) {
    std::string cmd = std::string("command -v ") + tool + " >/dev/null 2>&1";
    return std::system(cmd.c_str()) == 0;
}

int run(const std::string& cmd) {
    return std::system(cmd.c_str());
}

// A small tree like a JRE's: text, class-like data, random bytes, an empty
// file, nested folders, a loose file beside the top folder.
fs::path make_tree(const fs::path& dir) {
    std::mt19937 rng(11);
    std::vector<uint8_t> text, classes, noise(200000);
    for (int i = 0; i < 3000; i++) {
        std::string line = "line " + std::to_string(i) + " of the release notes\n";
        text.insert(text.end(), line.begin(), line.end());
    }
    for (int i = 0; i < 20000; i++) {
        const char* words[] = {"java/lang/Object", "<init>", "Code", "LineNumberTable", "()V"};
        std::string w = words[rng() % 5];
        classes.insert(classes.end(), w.begin(), w.end());
        classes.push_back(uint8_t(rng() % 4));
    }
    for (uint8_t& b : noise)
        b = uint8_t(rng());
    write_file(dir / "top" / "release", text);
    write_file(dir / "top" / "lib" / "modules", classes);
    write_file(dir / "top" / "lib" / "security" / "cacerts", noise);
    write_file(dir / "top" / "bin" / "java.exe", std::vector<uint8_t>(100, 'M'));
    write_file(dir / "top" / "bin" / "empty.dll", {});
    write_file(dir / "top" / "legal" / "a name with spaces.txt", text);
    fs::create_directories(dir / "top" / "include" / "win32");
    write_file(dir / "loose.txt", {'x'});
    return dir;
}

struct Expected {
    std::map<std::string, std::vector<uint8_t>> files;
    std::set<std::string> folders;
};

// What unzip wrote, seen the way the reader hands it over.
Expected unzip_reference(const fs::path& archive, const fs::path& out) {
    Expected e;
    fs::remove_all(out);
    fs::create_directories(out);
    std::string cmd = "unzip -qq -o '" + archive.string() + "' -d '" + out.string() + "'";
    EXPECT_EQ(run(cmd), 0) << cmd;
    std::set<std::string> seen_twice;
    for (const auto& item : fs::recursive_directory_iterator(out)) {
        std::string rel = fs::relative(item.path(), out).generic_string();
        size_t slash = rel.find('/');
        if (slash == std::string::npos) continue;
        std::string path = rel.substr(slash + 1);
        if (item.is_directory())
            e.folders.insert(path);
        else if (!e.files.emplace(path, read_file(item.path())).second)
            seen_twice.insert(path); // two top folders: the later one wins
    }
    for (const std::string& p : seen_twice)
        e.files.erase(p);
    return e;
}

// Whether two entries that unzip lists (-Z1) would land on one path below the
// target, their case of ASCII letters aside: several top folders with the
// same files inside, as the JDKs' src.zip and ct.sym have.
bool entries_meet(const fs::path& archive, const fs::path& work) {
    fs::path list = work / "names.txt";
    std::string cmd = "unzip -Z1 '" + archive.string() + "' > '" + list.string() + "'";
    EXPECT_EQ(run(cmd), 0) << cmd;
    std::ifstream f(list);
    std::set<std::string> seen;
    for (std::string name; std::getline(f, name);) {
        std::string path;
        size_t slash = name.find('/');
        if (slash == std::string::npos) continue;
        for (size_t i = slash + 1; i < name.size(); i++) {
            char c = name[i];
            path += c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
        }
        while (!path.empty() && path.back() == '/')
            path.pop_back();
        if (!path.empty() && !seen.insert(path).second) return true;
    }
    return false;
}

void expect_same_as_unzip(const fs::path& archive, const fs::path& work) {
    std::vector<uint8_t> zip = read_file(archive);
    MemoryTree tree;
    UnzipOutcome o = unzip_to_memory(zip, tree);
    fs::create_directories(work);
    if (entries_meet(archive, work)) {
        EXPECT_EQ(o.result, 1) << archive;
        EXPECT_EQ(
            o.reason.rfind("a path that an earlier entry has (ignoring case) in the zip: ", 0), 0u)
            << archive << ": " << o.reason;
        return;
    }
    ASSERT_EQ(o.result, 0) << archive << ": " << o.reason;
    Expected e = unzip_reference(archive, work / "reference");
    size_t files = 0;
    for (const auto& [path, item] : tree.items) {
        if (item.is_folder) {
            EXPECT_TRUE(e.folders.count(path)) << path;
            continue;
        }
        files++;
        auto it = e.files.find(path);
        if (it == e.files.end()) {
            EXPECT_TRUE(e.folders.count(path) == 0) << path << " is a folder for unzip";
            continue;
        }
        EXPECT_TRUE(it->second == item.data) << archive << ": " << path;
    }
    for (const auto& [path, data] : e.files)
        EXPECT_TRUE(tree.items.count(path)) << archive << ": " << path << " is missing";
    EXPECT_GT(files, 0u) << archive;
    uint64_t total = 0;
    EXPECT_TRUE(estimate_unpacked_size(zip.data(), zip.size(), &total));
    EXPECT_GT(total, 0u);
}

class Producers : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!have("zip") || !have("unzip")) GTEST_SKIP() << "Info-ZIP zip and unzip are needed";
        work =
            fs::path(::testing::TempDir()) /
            ("zip_producers_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
             "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(work);
        src = make_tree(work / "src");
    }
    void TearDown() override { fs::remove_all(work); }
    std::string in_src(const std::string& cmd) { return "cd '" + src.string() + "' && " + cmd; }

    fs::path work, src;
};

TEST_F(Producers, InfoZipAtEveryLevel) {
    for (const char* level : {"-0", "-1", "-2", "-3", "-4", "-5", "-6", "-7", "-8", "-9"}) {
        fs::path archive = work / (std::string("level") + level + ".zip");
        ASSERT_EQ(run(in_src(std::string("zip -q -r ") + level + " '" + archive.string() +
                             "' top loose.txt")),
                  0);
        expect_same_as_unzip(archive, work);
    }
}

TEST_F(Producers, InfoZipWithTheLongestComment) {
    fs::path archive = work / "comment.zip";
    ASSERT_EQ(run(in_src("zip -q -r '" + archive.string() + "' top")), 0);
    // zip -z takes the comment from its input, with CR LF line ends and
    // without the last line's end: 326 lines of 201 bytes and 9 more bytes.
    fs::path comment = work / "comment.txt";
    {
        std::ofstream f(comment, std::ios::binary);
        for (int i = 0; i < 326; i++)
            f << std::string(199, 'c') << '\n';
        f << std::string(9, 'c') << '\n';
    }
    ASSERT_EQ(run("zip -q -z '" + archive.string() + "' < '" + comment.string() + "'"), 0);
    std::vector<uint8_t> zip = read_file(archive);
    ASSERT_GT(zip.size(), 65535u + 22);
    size_t end = zip.size() - 65535 - 22;
    ASSERT_EQ(read32(zip, end), 0x06054b50u) << "zip did not store a 65535-byte comment";
    expect_same_as_unzip(archive, work);
}

TEST_F(Producers, InfoZipRefusals) {
    struct {
        const char* options;
        const char* files;
        const char* reason;
    } cases[] = {
        {"-fz -r", "top", "a ZIP64 or damaged zip"},
        {"-P secret", "top/release", "top/release is encrypted"},
    };
    for (const auto& c : cases) {
        fs::path archive = work / "refused.zip";
        fs::remove(archive);
        ASSERT_EQ(run(in_src(std::string("zip -q ") + c.options + " '" + archive.string() + "' " +
                             c.files)),
                  0);
        MemoryTree tree;
        UnzipOutcome o = unzip_to_memory(read_file(archive), tree);
        EXPECT_EQ(o.result, 1);
        EXPECT_EQ(o.reason, c.reason) << c.options;
    }
}

TEST_F(Producers, PythonZipfileStoredDeflatedAndWithDataDescriptors) {
    if (!have("python3")) GTEST_SKIP() << "python3 is needed";
    // An unseekable output makes zipfile write data descriptors.
    const char* script = R"PY(
import os, sys, zipfile
src, out = sys.argv[1], sys.argv[2]
class Pipe:
    def __init__(self, f): self.f = f
    def write(self, b): return self.f.write(b)
    def flush(self): self.f.flush()
for name, method, pipe in (("stored", zipfile.ZIP_STORED, False),
                           ("deflated", zipfile.ZIP_DEFLATED, False),
                           ("descriptors", zipfile.ZIP_DEFLATED, True)):
    f = open(os.path.join(out, name + ".zip"), "wb")
    with zipfile.ZipFile(Pipe(f) if pipe else f, "w", method) as z:
        for root, dirs, files in os.walk(src):
            for d in sorted(dirs):
                z.write(os.path.join(root, d), os.path.relpath(os.path.join(root, d), src))
            for n in sorted(files):
                z.write(os.path.join(root, n), os.path.relpath(os.path.join(root, n), src))
    f.close()
)PY";
    fs::path py = work / "make.py";
    std::ofstream(py) << script;
    ASSERT_EQ(run("python3 '" + py.string() + "' '" + src.string() + "' '" + work.string() + "'"),
              0);
    std::vector<uint8_t> d = read_file(work / "descriptors.zip");
    unsigned with_descriptor = 0;
    for (unsigned i = 0; i < read16(d, end_record(d) + kEndEntries); i++)
        with_descriptor += (read16(d, central_record(d, i) + kCentralFlags) & 8) != 0;
    ASSERT_GT(with_descriptor, 0u) << "no entry with a data descriptor";
    for (const char* name : {"stored.zip", "deflated.zip", "descriptors.zip"})
        expect_same_as_unzip(work / name, work);
}

const char* kJar = "/usr/lib/jvm/java-17-openjdk-amd64/bin/jar";

TEST_F(Producers, JdkJarTool) {
    if (!fs::exists(kJar)) GTEST_SKIP() << kJar << " is not installed";
    for (const char* options : {"cf", "cf0"}) {
        fs::path archive = work / (std::string(options) + ".jar");
        ASSERT_EQ(run(std::string(kJar) + " " + options + " '" + archive.string() + "' -C '" +
                      src.string() + "' top"),
                  0);
        expect_same_as_unzip(archive, work);
    }
}

// The JDKs' source archive (about 50 MB) takes minutes in an unoptimized,
// sanitized build; there only the smaller archives are compared.
#ifdef NDEBUG
constexpr uintmax_t kLargestShippedArchive = uintmax_t(1) << 30;
#else
constexpr uintmax_t kLargestShippedArchive = uintmax_t(16) << 20;
#endif

TEST_F(Producers, ArchivesShippedWithTheJdks) {
    size_t tried = 0;
    for (const auto& item : fs::recursive_directory_iterator(
             "/usr/lib/jvm", fs::directory_options::skip_permission_denied)) {
        std::string ext = item.path().extension().string();
        if (!item.is_regular_file() || (ext != ".jar" && ext != ".zip" && ext != ".sym")) continue;
        if (fs::is_symlink(item.path()) || fs::file_size(item.path()) > kLargestShippedArchive)
            continue;
        SCOPED_TRACE(item.path().string());
        expect_same_as_unzip(item.path(), work);
        tried++;
    }
    if (tried == 0) GTEST_SKIP() << "no JDK archives under /usr/lib/jvm";
}

} // namespace
