// The zip walk on hand-made archives: every refusal with its reason, and what
// the writer is handed when the archive is good.
#include "deflate_writer.h"
#include "zip_test_support.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <functional>

namespace {

HandEntry deflated_entry(const std::string& name, const std::vector<uint8_t>& stream,
                         const std::string& content) {
    HandEntry e;
    e.name = name;
    e.method = 8;
    e.packed = stream;
    e.explicit_fields = true;
    e.packed_size = uint32_t(stream.size());
    e.size = uint32_t(content.size());
    e.crc = crc32_of(reinterpret_cast<const uint8_t*>(content.data()), content.size());
    return e;
}

std::vector<uint8_t> bytes_of(const std::string& s) {
    return {s.begin(), s.end()};
}

std::vector<uint8_t> one_file(const std::string& name) {
    HandZip z;
    z.entries = {stored_entry("top/", ""), stored_entry(name, "data")};
    return z.build();
}

// A good archive of two files whose second record is damaged by `damage`.
std::vector<uint8_t> damaged(std::function<void(std::vector<uint8_t>&)> damage) {
    HandZip z;
    z.entries = {stored_entry("top/a", "first"), stored_entry("top/x", "second")};
    std::vector<uint8_t> zip = z.build();
    damage(zip);
    return zip;
}

std::vector<uint8_t> single(HandEntry e) {
    HandZip z;
    z.entries = {std::move(e)};
    return z.build();
}

struct RefusalCase {
    const char* name;
    std::function<std::vector<uint8_t>()> make;
    const char* reason;
};

const RefusalCase kRefusals[] = {
    {"empty archive", [] { return std::vector<uint8_t>{}; }, "not a zip (0 bytes)"},
    {"21 bytes", [] { return std::vector<uint8_t>(21, 0); }, "not a zip (21 bytes)"},
    {"no end record", [] { return std::vector<uint8_t>(100, 'x'); },
     "not a zip (no end of central directory)"},
    {"end record 65536 bytes before the end",
     [] {
         std::vector<uint8_t> zip = one_file("top/x");
         zip.insert(zip.end(), 65536, 'c');
         return zip;
     },
     "not a zip (no end of central directory)"},
    {"entry count 0xFFFF",
     [] {
         std::vector<uint8_t> zip = one_file("top/x");
         write16(zip, end_record(zip) + kEndEntries, 0xFFFF);
         return zip;
     },
     "a ZIP64 or damaged zip"},
    {"directory size 0xFFFFFFFF",
     [] {
         std::vector<uint8_t> zip = one_file("top/x");
         write32(zip, end_record(zip) + kEndDirectorySize, 0xFFFFFFFF);
         return zip;
     },
     "a ZIP64 or damaged zip"},
    {"directory offset 0xFFFFFFFF",
     [] {
         std::vector<uint8_t> zip = one_file("top/x");
         write32(zip, end_record(zip) + kEndDirectoryOffset, 0xFFFFFFFF);
         return zip;
     },
     "a ZIP64 or damaged zip"},
    {"directory past the end",
     [] {
         std::vector<uint8_t> zip = one_file("top/x");
         write32(zip, end_record(zip) + kEndDirectorySize,
                 read32(zip, end_record(zip) + kEndDirectorySize) + 23);
         return zip;
     },
     "a ZIP64 or damaged zip"},
    {"record without its signature",
     [] { return damaged([](std::vector<uint8_t>& z) { z[central_record(z, 1)] = 'Q'; }); },
     "a damaged central directory at entry 1"},
    {"more entries counted than recorded",
     [] {
         return damaged([](std::vector<uint8_t>& z) {
             write16(z, end_record(z) + kEndEntriesOnDisk, 3);
             write16(z, end_record(z) + kEndEntries, 3);
         });
     },
     "a damaged central directory at entry 2"},
    {"empty name",
     [] {
         return damaged([](std::vector<uint8_t>& z) {
             write16(z, central_record(z, 1) + kCentralNameSize, 0);
         });
     },
     "a bad name at entry 1"},
    {"name of 1024 bytes", [] { return one_file("top/" + std::string(1020, 'n')); },
     "a bad name at entry 1"},
    {"name past the end",
     [] {
         return damaged([](std::vector<uint8_t>& z) {
             write16(z, central_record(z, 1) + kCentralNameSize, 100);
         });
     },
     "a bad name at entry 1"},
    {"ZIP64 compressed size",
     [] {
         return damaged([](std::vector<uint8_t>& z) {
             write32(z, central_record(z, 1) + kCentralPackedSize, 0xFFFFFFFF);
         });
     },
     "top/x is a ZIP64 entry"},
    {"ZIP64 size",
     [] {
         return damaged([](std::vector<uint8_t>& z) {
             write32(z, central_record(z, 1) + kCentralSize, 0xFFFFFFFF);
         });
     },
     "top/x is a ZIP64 entry"},
    {"ZIP64 local header offset",
     [] {
         return damaged([](std::vector<uint8_t>& z) {
             write32(z, central_record(z, 1) + kCentralLocalOffset, 0xFFFFFFFF);
         });
     },
     "top/x is a ZIP64 entry"},
    {"encrypted entry",
     [] {
         return damaged(
             [](std::vector<uint8_t>& z) { write16(z, central_record(z, 1) + kCentralFlags, 1); });
     },
     "top/x is encrypted"},
    {"leading slash", [] { return one_file("/top/x"); }, "an absolute path in the zip: /top/x"},
    {"leading backslash", [] { return one_file("\\top\\x"); },
     "an absolute path in the zip: /top/x"},
    {"drive letter", [] { return one_file("C:top/x"); }, "an absolute path in the zip: C:top/x"},
    {"dot-dot part", [] { return one_file("top/../../x"); },
     "a path with .. in the zip: top/../../x"},
    {"dot-dot part with backslashes", [] { return one_file("top\\..\\x"); },
     "a path with .. in the zip: top/../x"},
    {"dot-dot at the end of a folder name", [] { return one_file("top/bin/../"); },
     "a path with .. in the zip: top/bin/../"},
    {"NUL byte inside the name", [] { return one_file(std::string("top/x\0/../y", 11)); },
     "a bad name at entry 1"},
    {"local header out of bounds",
     [] {
         return damaged([](std::vector<uint8_t>& z) {
             write32(z, central_record(z, 1) + kCentralLocalOffset, uint32_t(z.size() - 10));
         });
     },
     "top/x: a damaged local header"},
    {"local header without its signature",
     [] {
         return damaged([](std::vector<uint8_t>& z) {
             z[read32(z, central_record(z, 1) + kCentralLocalOffset)] = 'Q';
         });
     },
     "top/x: a damaged local header"},
    {"data past the end",
     [] {
         return damaged([](std::vector<uint8_t>& z) {
             size_t r = central_record(z, 1);
             write32(z, r + kCentralPackedSize, uint32_t(z.size()));
             write32(z, r + kCentralSize, uint32_t(z.size()));
         });
     },
     "top/x runs past the end of the zip"},
    {"stored entry with two sizes",
     [] {
         return damaged(
             [](std::vector<uint8_t>& z) { write32(z, central_record(z, 1) + kCentralSize, 5); });
     },
     "top/x: a stored entry with two sizes"},
    {"wrong CRC-32",
     [] {
         return damaged([](std::vector<uint8_t>& z) {
             size_t r = central_record(z, 1);
             write32(z, r + kCentralCrc32, read32(z, r + kCentralCrc32) ^ 1);
         });
     },
     "top/x: wrong size or CRC-32"},
    {"deflate stream one byte too long",
     [] { return single(deflated_entry("top/x", stored_stream(bytes_of("abcd")), "abc")); },
     "top/x could not be inflated (-3)"},
    {"deflate stream one byte too short",
     [] { return single(deflated_entry("top/x", stored_stream(bytes_of("ab")), "abc")); },
     "top/x: wrong size or CRC-32"},
    {"deflate stream with block type 3",
     [] { return single(deflated_entry("top/x", {0x07}, "abc")); },
     "top/x could not be inflated (-14)"},
    {"size the deflate data cannot fill",
     [] {
         HandEntry e = deflated_entry("top/x", stored_stream(bytes_of("abc")), "abc");
         e.size = 0xFFFFFFF0;
         return single(e);
     },
     "top/x: wrong size or CRC-32"},
    {"stored size far beyond the data",
     [] {
         return damaged([](std::vector<uint8_t>& z) {
             write32(z, central_record(z, 1) + kCentralSize, 0xFFFFFFF0);
         });
     },
     "top/x: a stored entry with two sizes"},
    {"unknown method",
     [] {
         return damaged([](std::vector<uint8_t>& z) {
             write16(z, central_record(z, 1) + kCentralMethod, 12);
         });
     },
     "top/x uses compression method 12"},
};

// Names that Windows reads otherwise than they are written, refused on every
// platform with the reason of what Windows would make of them.
struct NameCase {
    const char* name;
    const char* reason; // the format's "%s" is the name
};

const NameCase kWindowsNames[] = {
    {"top/.. /x", "a path with .. in the zip: %s"},
    {"top/.../x", "a path with .. in the zip: %s"},
    {"top/lib/.. . /x", "a path with .. in the zip: %s"},
    {"top/a:b/../x", "a path with .. in the zip: %s"}, // .. before any other reason
    {"top/bin/java.exe.", "a name ending in a dot or a space in the zip: %s"},
    {"top/bin/java.exe ", "a name ending in a dot or a space in the zip: %s"},
    {"top/bin. /java.exe", "a name ending in a dot or a space in the zip: %s"},
    {"top/lib/ ", "a name ending in a dot or a space in the zip: %s"},
    {"top/lib/. /x", "a name ending in a dot or a space in the zip: %s"},
    {"top/lib/x./", "a name ending in a dot or a space in the zip: %s"},
    {"top/lib/.x.", "a name ending in a dot or a space in the zip: %s"},
    {"top/bin/java.exe:evil", "an alternate data stream in the zip: %s"},
    {"top/bin/java.exe::$DATA", "an alternate data stream in the zip: %s"},
    {"top/lib/C:x", "an alternate data stream in the zip: %s"},
    {"top:x/lib/y", "an alternate data stream in the zip: %s"},
    {"top/a<b", "a character Windows forbids in the zip: %s"},
    {"top/a>b", "a character Windows forbids in the zip: %s"},
    {"top/a\"b", "a character Windows forbids in the zip: %s"},
    {"top/a|b", "a character Windows forbids in the zip: %s"},
    {"top/a?b", "a character Windows forbids in the zip: %s"},
    {"top/lib/*.dll", "a character Windows forbids in the zip: %s"},
    {"top/a\x01b", "a character Windows forbids in the zip: %s"},
    {"top/a\nb", "a character Windows forbids in the zip: %s"},
    {"top/a\x1f", "a character Windows forbids in the zip: %s"},
    {"top/lib/CON", "a device name in the zip: %s"},
    {"top/lib/con.txt", "a device name in the zip: %s"},
    {"top/lib/Nul.tar.gz", "a device name in the zip: %s"},
    {"top/lib/NUL .txt", "a device name in the zip: %s"},
    {"top/PRN/x", "a device name in the zip: %s"},
    {"top/aux", "a device name in the zip: %s"},
    {"top/lib/COM1", "a device name in the zip: %s"},
    {"top/lib/com0.dll", "a device name in the zip: %s"},
    {"top/lib/lpt9.dll", "a device name in the zip: %s"},
    {"top/lib/COM\xc2\xb9", "a device name in the zip: %s"},
    {"top/lib/lpt\xc2\xb2.txt", "a device name in the zip: %s"},
    {"top/lib/LPT\xc2\xb3", "a device name in the zip: %s"},
    {"top/lib/CONIN$", "a device name in the zip: %s"},
    {"top/lib/conout$.log", "a device name in the zip: %s"},
    {"CON/bin/java.exe", "a device name in the zip: %s"},
    {"top/PROG~5IX.EXE", "a short name (~ and a digit) in the zip: %s"},
    {"top/PROGRA~1/java.exe", "a short name (~ and a digit) in the zip: %s"},
    {"top/lib/$x'y~1#", "a short name (~ and a digit) in the zip: %s"},
    {"top/lib/a~0", "a short name (~ and a digit) in the zip: %s"},
};

TEST(UnzipArchiveEntries, RefusesNamesWindowsWouldReadDifferently) {
    for (const NameCase& c : kWindowsNames) {
        MemoryTree tree;
        UnzipOutcome o = unzip_to_memory(one_file(c.name), tree);
        char reason[kZipReasonCapacity];
        std::snprintf(reason, sizeof reason, c.reason, c.name);
        EXPECT_EQ(o.result, 1) << c.name;
        EXPECT_EQ(o.reason, reason);
        EXPECT_TRUE(tree.items.empty()) << c.name;
    }
}

// Names of real JRE archives and their near misses go through; empty and "."
// parts are dropped.
TEST(UnzipArchiveEntries, KeepsNamesWindowsReadsAsWritten) {
    struct {
        const char* name;
        const char* path;
    } const cases[] = {
        {"jdk-21.0.5+11-jre/legal/java.base/ASSEMBLY_EXCEPTION",
         "legal/java.base/ASSEMBLY_EXCEPTION"},
        {"jdk-21.0.5+11-jre/lib/server/jvm.dll", "lib/server/jvm.dll"},
        {"jdk-25.0.1+8-jre/bin/api-ms-win-core-console-l1-1-0.dll",
         "bin/api-ms-win-core-console-l1-1-0.dll"},
        {"jdk-25.0.1+8-jre/conf/security/policy/unlimited/default_US_export.policy",
         "conf/security/policy/unlimited/default_US_export.policy"},
        {"top/lib/.hidden", "lib/.hidden"},
        {"top/lib/a.b.c", "lib/a.b.c"},
        {"top/legal/a name with spaces.txt", "legal/a name with spaces.txt"},
        {"top/lib/$x'y~#%&@!{}[]=,;~", "lib/$x'y~#%&@!{}[]=,;~"},
        {"top/lib/a~b~", "lib/a~b~"},
        {"top/lib/1~x", "lib/1~x"},
        {"top/lib/f\xc3\xbcr-\xe2\x82\xac", "lib/f\xc3\xbcr-\xe2\x82\xac"},
        {"top/lib/console.dll", "lib/console.dll"},
        {"top/lib/AUXILIARY", "lib/AUXILIARY"},
        {"top/lib/nul_x", "lib/nul_x"},
        {"top/lib/COM10", "lib/COM10"},
        {"top/lib/COMA", "lib/COMA"},
        {"top/lib/LPT", "lib/LPT"},
        {"top/lib/COM\xc2\xb4", "lib/COM\xc2\xb4"},
        {"top/lib/CONIN", "lib/CONIN"},
        {"top/./bin//java.exe", "bin/java.exe"},
        {"top/bin/.", "bin"},
        {"top//lib/./", "lib"},
    };
    for (const auto& c : cases) {
        HandZip z;
        z.entries = {stored_entry(c.name, "data")};
        MemoryTree tree;
        UnzipOutcome o = unzip_to_memory(z.build(), tree);
        ASSERT_EQ(o.result, 0) << c.name << ": " << o.reason;
        ASSERT_EQ(tree.order.size(), 1u) << c.name;
        EXPECT_EQ(tree.order[0], c.path);
    }
    // The longest name the format allows; one byte more is refused above.
    {
        const std::string name = "top/" + std::string(1019, 'n');
        MemoryTree tree;
        UnzipOutcome o = unzip_to_memory(one_file(name), tree);
        ASSERT_EQ(o.result, 0) << o.reason;
        ASSERT_EQ(tree.order.size(), 1u);
        EXPECT_EQ(tree.order[0], name.substr(4));
    }
    // What folds to nothing is the target itself.
    for (const char* name : {"top/./", "top/.//./"}) {
        MemoryTree tree;
        UnzipOutcome o = unzip_to_memory(single(stored_entry(name, "")), tree);
        EXPECT_EQ(o.result, 0) << name;
        EXPECT_TRUE(tree.items.empty()) << name;
    }
}

class Refusals : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(Refusals, StopWithTheirReason) {
    MemoryTree tree;
    UnzipOutcome o = unzip_to_memory(GetParam().make(), tree);
    EXPECT_EQ(o.result, 1);
    EXPECT_EQ(o.reason, GetParam().reason);
    EXPECT_EQ(o.system_error, 0u);
}

INSTANTIATE_TEST_SUITE_P(HandMade, Refusals, ::testing::ValuesIn(kRefusals),
                         [](const ::testing::TestParamInfo<RefusalCase>& info) {
                             std::string n;
                             for (const char* p = info.param.name; *p; p++)
                                 n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return n;
                         });

TEST(UnzipArchiveEntries, TakesOffTheTopFolderAndSkipsWhatLiesAtTheTop) {
    const std::string top = "jdk-25.0.1+8-jre/";
    std::string big(70000, 'q');       // more than one stored block
    BitWriter w = final_fixed_block(); // a fixed-code entry
    fixed_literal(w, 'h');
    fixed_literal(w, 'i');
    fixed_literal(w, 256);
    DynamicCodes c = dynamic_codes(
        [] {
            std::vector<uint8_t> l(258, 0);
            l['a'] = 1;
            l[256] = 2;
            l[257] = 2;
            return l;
        }(),
        {1});
    BitWriter d; // a dynamic-code entry with a single distance code
    c.write_header(d, true);
    c.literal(d, 'a');
    c.literal(d, 257);
    c.distance(d, 0);
    c.literal(d, 256);

    HandZip z;
    z.entries = {stored_entry(top, ""),
                 stored_entry("README.txt", "loose file"),
                 stored_entry(top + "bin/", ""),
                 stored_entry(top + "bin/java.exe", "MZ"),
                 stored_entry(top + "./lib/x", "dot part"),
                 stored_entry("jdk-25.0.1+8-jre\\lib\\y", "backslashes"),
                 stored_entry(top + "empty", ""),
                 deflated_entry(top + "empty-deflated", {0x03, 0x00}, ""),
                 deflated_entry(top + "fixed", w.bytes, "hi"),
                 deflated_entry(top + "dynamic", d.bytes, "aaaa"),
                 stored_entry(top + "big", big)};
    MemoryTree tree;
    UnzipOutcome o = unzip_to_memory(z.build(), tree);
    ASSERT_EQ(o.result, 0) << o.reason;
    std::vector<std::string> expected_order = {"bin",   "bin/java.exe", "lib/x",
                                               "lib/y", "empty",        "empty-deflated",
                                               "fixed", "dynamic",      "big"};
    EXPECT_EQ(tree.order, expected_order);
    std::vector<uint32_t> numbers = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    EXPECT_EQ(tree.write_numbers, numbers);
    EXPECT_TRUE(tree.items["bin"].is_folder);
    auto text = [&](const char* p) {
        const MemoryTree::Item& i = tree.items[p];
        EXPECT_FALSE(i.is_folder) << p;
        return std::string(i.data.begin(), i.data.end());
    };
    EXPECT_EQ(text("bin/java.exe"), "MZ");
    EXPECT_EQ(text("lib/x"), "dot part");
    EXPECT_EQ(text("lib/y"), "backslashes");
    EXPECT_EQ(text("empty"), "");
    EXPECT_EQ(text("empty-deflated"), "");
    EXPECT_EQ(text("fixed"), "hi");
    EXPECT_EQ(text("dynamic"), "aaaa");
    EXPECT_EQ(text("big"), big);
}

TEST(UnzipArchiveEntries, NamesTheWriterFailureWithItsSystemError) {
    HandZip z;
    z.entries = {stored_entry("top/bin/", ""), stored_entry("top/bin/java.exe", "MZ")};
    std::vector<uint8_t> zip = z.build();
    struct {
        uint32_t fail_at;
        const char* reason;
    } cases[] = {{1, "bin could not be made"}, {2, "bin/java.exe could not be written"}};
    for (const auto& c : cases) {
        MemoryTree tree;
        tree.fail_at = c.fail_at;
        tree.fail_error = 112;
        UnzipOutcome o = unzip_to_memory(zip, tree);
        EXPECT_EQ(o.result, 1);
        EXPECT_EQ(o.reason, c.reason);
        EXPECT_EQ(o.system_error, 112u);
    }
}

TEST(UnzipArchiveEntries, FindsTheEndRecordBehindTheLongestComment) {
    HandZip z;
    z.entries = {stored_entry("top/x", "data")};
    z.comment = std::string(65535, 'c');
    std::vector<uint8_t> zip = z.build();
    // The comment holds a false signature that the real end record must beat.
    zip[zip.size() - 100] = 0x50;
    zip[zip.size() - 99] = 0x4B;
    zip[zip.size() - 98] = 0x05;
    zip[zip.size() - 97] = 0x06;
    MemoryTree tree;
    UnzipOutcome o = unzip_to_memory(zip, tree);
    // The highest signature is taken: the false one in the comment.
    EXPECT_EQ(o.reason, "a ZIP64 or damaged zip");
    z.comment = std::string(65535, 'c');
    MemoryTree tree2;
    o = unzip_to_memory(z.build(), tree2);
    ASSERT_EQ(o.result, 0) << o.reason;
    EXPECT_EQ(tree2.items.size(), 1u);
}

TEST(EstimateUnpackedSize, AddsEveryRecordOrFindsNoDirectory) {
    HandZip z;
    z.entries = {stored_entry("top/", ""), stored_entry("loose", "12345"),
                 stored_entry("top/a", std::string(1000, 'a')),
                 deflated_entry("top/b", {0x07}, std::string(70000, 'b'))};
    std::vector<uint8_t> zip = z.build();
    uint64_t total = 0;
    ASSERT_TRUE(estimate_unpacked_size(zip.data(), zip.size(), &total));
    EXPECT_EQ(total, 5u + 1000u + 70000u);

    std::vector<uint8_t> bad = zip;
    bad[central_record(bad, 3)] = 'Q';
    EXPECT_FALSE(estimate_unpacked_size(bad.data(), bad.size(), &total));
    std::vector<uint8_t> none(100, 'x');
    EXPECT_FALSE(estimate_unpacked_size(none.data(), none.size(), &total));
    bad = zip;
    write16(bad, end_record(bad) + kEndEntries, 0xFFFF);
    EXPECT_FALSE(estimate_unpacked_size(bad.data(), bad.size(), &total));
}

} // namespace

// Two entries that Windows would write to one file: the second is refused,
// whatever the case of its letters, its separators or its top folder.
TEST(UnzipArchiveEntries, RefusesASecondEntryOfOnePath) {
    struct {
        const char* first;
        const char* second;
    } const cases[] = {
        {"top/bin/java.exe", "top/BIN/JAVA.EXE"},
        {"top/bin/java.exe", "top\\bin\\java.exe"},
        {"top/lib/x", "top/./lib//X"},
        {"jdk-a/bin/java.exe", "jdk-b/bin/java.exe"},
        {"top/bin/", "top/Bin/"},
        {"top/bin/", "top/bin"},
    };
    for (const auto& c : cases) {
        HandZip z;
        z.entries = {stored_entry(c.first, ""), stored_entry(c.second, "second")};
        MemoryTree tree;
        UnzipOutcome o = unzip_to_memory(z.build(), tree);
        std::string second = c.second;
        for (char& ch : second)
            if (ch == '\\') ch = '/';
        EXPECT_EQ(o.result, 1) << c.first << " " << c.second;
        EXPECT_EQ(o.reason,
                  "a path that an earlier entry has (ignoring case) in the zip: " + second);
        EXPECT_EQ(tree.order.size(), 1u) << c.second; // the first one only
    }
    // Paths that differ go through, also when a folder is spelt two ways.
    HandZip z;
    z.entries = {stored_entry("top/Bin/a", "a"), stored_entry("top/bin/b", "b"),
                 stored_entry("top/bin/a2", "a2"), stored_entry("top/bin2/a", "a")};
    MemoryTree tree;
    UnzipOutcome o = unzip_to_memory(z.build(), tree);
    EXPECT_EQ(o.result, 0) << o.reason;
    EXPECT_EQ(tree.order.size(), 4u);
}

// What lies at the top is not unpacked, so its name is not refused; the
// rules of every name (absolute, ..) still hold there.
TEST(UnzipArchiveEntries, SkipsTopLevelNamesWithoutRefusingThem) {
    HandZip z;
    z.entries = {stored_entry("README.", "x"),    stored_entry("NUL", "x"),
                 stored_entry("PROG~1.TXT", "x"), stored_entry("a|b", "x"),
                 stored_entry("top/", ""),        stored_entry("top/bin/java.exe", "MZ")};
    MemoryTree tree;
    UnzipOutcome o = unzip_to_memory(z.build(), tree);
    ASSERT_EQ(o.result, 0) << o.reason;
    EXPECT_EQ(tree.order, std::vector<std::string>{"bin/java.exe"});
    for (const char* name : {"..", "C:x"}) {
        MemoryTree refused;
        EXPECT_EQ(unzip_to_memory(single(stored_entry(name, "x")), refused).result, 1) << name;
    }
}
