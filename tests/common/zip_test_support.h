// Shared by the zip reader's tests: a writer that keeps entries in memory and
// a builder of hand-made archives.
#pragma once

#include "common/crc32.h"
#include "common/zip_format.h"
#include "common/zip_reader.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct MemoryTree {
    struct Item {
        bool is_folder;
        std::vector<uint8_t> data;
    };
    std::map<std::string, Item> items;
    std::vector<std::string> order; // paths in the order they were written
    std::vector<uint32_t> write_numbers;
    uint32_t fail_at = 0; // write number that fails (0: none)
    uint32_t fail_error = 0;

    static int write(void* context, const UnpackedEntry& entry, uint32_t* system_error) {
        MemoryTree& t = *static_cast<MemoryTree*>(context);
        t.write_numbers.push_back(entry.write_number);
        if (entry.write_number == t.fail_at) {
            *system_error = t.fail_error;
            return 1;
        }
        t.order.push_back(entry.path);
        Item& item = t.items[entry.path];
        item.is_folder = entry.is_folder;
        item.data.assign(entry.data, entry.data + entry.size);
        return 0;
    }
};

struct UnzipOutcome {
    int result;
    std::string reason;
    uint32_t system_error;
};

inline UnzipOutcome unzip_to_memory(const std::vector<uint8_t>& archive, MemoryTree& tree) {
    UnzipFailure failure;
    int r =
        unzip_archive_entries(archive.data(), archive.size(), MemoryTree::write, &tree, &failure);
    return {r, r ? failure.reason : "", failure.system_error};
}

// One entry of a hand-made archive; the fields left alone are made consistent.
struct HandEntry {
    std::string name;
    std::vector<uint8_t> packed; // the data as stored
    uint16_t method = 0;
    uint16_t flags = 0;
    uint32_t crc = 0;
    uint32_t packed_size = 0;
    uint32_t size = 0;
    bool explicit_fields = false; // crc, packed_size and size are given as they are
    std::vector<uint8_t> extra;
};

inline HandEntry stored_entry(const std::string& name, const std::string& content) {
    HandEntry e;
    e.name = name;
    e.packed.assign(content.begin(), content.end());
    return e;
}

inline void put16(std::vector<uint8_t>& v, unsigned x) {
    v.push_back(uint8_t(x));
    v.push_back(uint8_t(x >> 8));
}
inline void put32(std::vector<uint8_t>& v, uint32_t x) {
    put16(v, x & 0xFFFF);
    put16(v, x >> 16);
}

struct HandZip {
    std::vector<HandEntry> entries;
    std::string comment;

    std::vector<uint8_t> build() const {
        std::vector<uint8_t> zip, central;
        for (const HandEntry& e : entries) {
            uint32_t crc = e.crc, packed_size = e.packed_size, size = e.size;
            if (!e.explicit_fields) {
                packed_size = uint32_t(e.packed.size());
                size = packed_size;
                crc = crc32_of(e.packed.data(), e.packed.size());
            }
            // The fields that the local and the central header share.
            auto put_shared = [&](std::vector<uint8_t>& out) {
                put16(out, e.flags);
                put16(out, e.method);
                put32(out, 0);
                put32(out, crc);
                put32(out, packed_size);
                put32(out, size);
                put16(out, unsigned(e.name.size()));
                put16(out, unsigned(e.extra.size()));
            };
            uint32_t local = uint32_t(zip.size());
            put32(zip, kLocalSignature);
            put16(zip, 20);
            put_shared(zip);
            zip.insert(zip.end(), e.name.begin(), e.name.end());
            zip.insert(zip.end(), e.extra.begin(), e.extra.end());
            zip.insert(zip.end(), e.packed.begin(), e.packed.end());

            put32(central, kCentralSignature);
            put16(central, 20);
            put16(central, 20);
            put_shared(central);
            put16(central, 0);
            put16(central, 0);
            put16(central, 0);
            put32(central, 0);
            put32(central, local);
            central.insert(central.end(), e.name.begin(), e.name.end());
            central.insert(central.end(), e.extra.begin(), e.extra.end());
        }
        uint32_t dir_offset = uint32_t(zip.size());
        zip.insert(zip.end(), central.begin(), central.end());
        put32(zip, kEndSignature);
        put16(zip, 0);
        put16(zip, 0);
        put16(zip, unsigned(entries.size()));
        put16(zip, unsigned(entries.size()));
        put32(zip, uint32_t(central.size()));
        put32(zip, dir_offset);
        put16(zip, unsigned(comment.size()));
        zip.insert(zip.end(), comment.begin(), comment.end());
        return zip;
    }
};

inline uint32_t read32(const std::vector<uint8_t>& v, size_t at) {
    return uint32_t(v[at]) | uint32_t(v[at + 1]) << 8 | uint32_t(v[at + 2]) << 16 |
           uint32_t(v[at + 3]) << 24;
}
inline void write32(std::vector<uint8_t>& v, size_t at, uint32_t x) {
    for (int i = 0; i < 4; i++)
        v[at + i] = uint8_t(x >> (8 * i));
}
inline void write16(std::vector<uint8_t>& v, size_t at, unsigned x) {
    v[at] = uint8_t(x);
    v[at + 1] = uint8_t(x >> 8);
}

inline unsigned read16(const std::vector<uint8_t>& v, size_t at) {
    return v[at] | v[at + 1] << 8;
}

// Where the end record of an archive without a comment starts.
inline size_t end_record(const std::vector<uint8_t>& zip) {
    return zip.size() - kEndRecordSize;
}

// Where the central record of entry `index` starts, for targeted damage of an
// archive without a comment.
inline size_t central_record(const std::vector<uint8_t>& zip, unsigned index) {
    size_t pos = read32(zip, end_record(zip) + kEndDirectoryOffset);
    for (unsigned i = 0; i < index; i++)
        pos += kCentralRecordSize + read16(zip, pos + kCentralNameSize) +
               read16(zip, pos + kCentralExtraSize) + read16(zip, pos + kCentralCommentSize);
    return pos;
}
