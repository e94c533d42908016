// The zip records the reader walks, as the zip format's application note
// lays them out: byte offsets of the fields within each record, all fields
// little-endian. Only the fields the reader or its tests use are named.
#pragma once

#include <cstddef>
#include <cstdint>

// End of central directory record; a comment of up to 65535 bytes follows it.
constexpr uint32_t kEndSignature = 0x06054b50;
constexpr size_t kEndEntriesOnDisk = 8;    // 16 bits
constexpr size_t kEndEntries = 10;         // 16 bits, all disks
constexpr size_t kEndDirectorySize = 12;   // 32 bits
constexpr size_t kEndDirectoryOffset = 16; // 32 bits
constexpr size_t kEndCommentSize = 20;     // 16 bits
constexpr size_t kEndRecordSize = 22;
constexpr size_t kMaxCommentSize = 65535;

// Central directory record; name, extra field and comment follow it.
constexpr uint32_t kCentralSignature = 0x02014b50;
constexpr size_t kCentralFlags = 8;        // 16 bits; bit 0: encrypted
constexpr size_t kCentralMethod = 10;      // 16 bits
constexpr size_t kCentralCrc32 = 16;       // 32 bits
constexpr size_t kCentralPackedSize = 20;  // 32 bits
constexpr size_t kCentralSize = 24;        // 32 bits, uncompressed
constexpr size_t kCentralNameSize = 28;    // 16 bits
constexpr size_t kCentralExtraSize = 30;   // 16 bits
constexpr size_t kCentralCommentSize = 32; // 16 bits
constexpr size_t kCentralLocalOffset = 42; // 32 bits: where the local header starts
constexpr size_t kCentralRecordSize = 46;

// Local header; name and extra field follow it, then the data.
constexpr uint32_t kLocalSignature = 0x04034b50;
constexpr size_t kLocalNameSize = 26;  // 16 bits
constexpr size_t kLocalExtraSize = 28; // 16 bits
constexpr size_t kLocalHeaderSize = 30;

static_assert(kEndCommentSize + 2 == kEndRecordSize &&
                  kCentralLocalOffset + 4 == kCentralRecordSize &&
                  kLocalExtraSize + 2 == kLocalHeaderSize,
              "each record ends with the last field named");
