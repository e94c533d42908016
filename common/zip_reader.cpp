#include "common/zip_reader.h"

#include "common/crc32.h"
#include "common/inflate.h"
#include "common/zip_format.h"
#include "common/zip_path_set.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Format notes: sizes, method and CRC-32 come from the central directory
// alone; local headers are read only for the length of their variable part,
// so data descriptors need no handling. ZIP64 is refused rather than read,
// which the 0xFFFF/0xFFFFFFFF markers in the classic fields reveal.

namespace {

constexpr size_t kMaxNameSize = kZipNameCapacity - 1;
constexpr uint32_t kZip64Marker32 = 0xFFFFFFFF;
constexpr uint16_t kZip64Marker16 = 0xFFFF;
constexpr uint16_t kFlagEncrypted = 1;
constexpr uint16_t kMethodStored = 0;
constexpr uint16_t kMethodDeflate = 8;
// DEFLATE's largest expansion: a 258-byte match coded in two bits.
constexpr uint64_t kMaxDeflateRatio = 258 * 8 / 2;

uint16_t le16(const uint8_t* p) {
    return uint16_t(p[0] | p[1] << 8);
}
uint32_t le32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

enum DirectoryResult { kDirectoryOk, kTooSmall, kNoEndRecord, kZip64OrDamaged };

struct Directory {
    uint32_t entries;
    uint64_t offset;
};

DirectoryResult find_directory(const uint8_t* archive, size_t n, Directory* dir) {
    if (n < kEndRecordSize) return kTooSmall;
    size_t lowest = n - kEndRecordSize > kMaxCommentSize ? n - kEndRecordSize - kMaxCommentSize : 0;
    size_t pos = n - kEndRecordSize;
    while (le32(archive + pos) != kEndSignature) {
        if (pos == lowest) return kNoEndRecord;
        pos--;
    }
    const uint8_t* end = archive + pos;
    uint16_t entries = le16(end + kEndEntries);
    uint32_t size = le32(end + kEndDirectorySize);
    uint32_t offset = le32(end + kEndDirectoryOffset);
    if (entries == kZip64Marker16 || size == kZip64Marker32 || offset == kZip64Marker32 ||
        uint64_t(offset) + size > n)
        return kZip64OrDamaged;
    dir->entries = entries;
    dir->offset = offset;
    return kDirectoryOk;
}

bool central_record_at(const uint8_t* archive, size_t n, uint64_t pos) {
    return pos + kCentralRecordSize <= n && le32(archive + pos) == kCentralSignature;
}

uint64_t next_record(const uint8_t* record) {
    return kCentralRecordSize + uint64_t(le16(record + kCentralNameSize)) +
           le16(record + kCentralExtraSize) + le16(record + kCentralCommentSize);
}

int fail(UnzipFailure* failure, uint32_t system_error, const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vsnprintf(failure->reason, sizeof failure->reason, format, args);
    va_end(args);
    failure->system_error = system_error;
    return 1;
}

// The parts of a '/'-separated name, one at a time.
struct PathComponent {
    const char* start;
    size_t len;
};

bool next_component(const char** rest, PathComponent* part) {
    if (!*rest) return false;
    const char* slash = std::strchr(*rest, '/');
    part->start = *rest;
    part->len = slash ? size_t(slash - *rest) : std::strlen(*rest);
    *rest = slash ? slash + 1 : nullptr;
    return true;
}

// Windows drops a part's trailing dots and spaces, so ".. " and "..." climb
// as ".." does.
bool climbs(const PathComponent& p) {
    if (p.len < 2 || p.start[0] != '.' || p.start[1] != '.') return false;
    for (size_t i = 2; i < p.len; i++)
        if (p.start[i] != '.' && p.start[i] != ' ') return false;
    return true;
}

bool ends_in_dot_or_space(const PathComponent& p) {
    bool only_dot = p.len == 1 && p.start[0] == '.';
    return p.len > 0 && !only_dot && (p.start[p.len - 1] == '.' || p.start[p.len - 1] == ' ');
}

bool has_byte(const PathComponent& p, const char* bytes) {
    for (size_t i = 0; i < p.len; i++)
        if (std::strchr(bytes, p.start[i])) return true;
    return false;
}

bool has_forbidden_byte(const PathComponent& p) {
    for (size_t i = 0; i < p.len; i++)
        if ((unsigned char)p.start[i] < 0x20) return true;
    return has_byte(p, "<>\"|?*");
}

bool same_ascii_letters(const char* a, size_t n, const char* b) {
    if (std::strlen(b) != n) return false;
    for (size_t i = 0; i < n; i++) {
        char c = a[i] >= 'a' && a[i] <= 'z' ? char(a[i] - 'a' + 'A') : a[i];
        if (c != b[i]) return false;
    }
    return true;
}

// CON, PRN, AUX, NUL, COM0-9, LPT0-9 (and their superscript digits 1, 2, 3),
// CONIN$ and CONOUT$ open a device whatever the case, the extension or the
// spaces before it.
bool is_device_name(const PathComponent& p) {
    size_t base = 0;
    while (base < p.len && p.start[base] != '.')
        base++;
    while (base > 0 && p.start[base - 1] == ' ')
        base--;
    static const char* const kDevices[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
    for (const char* device : kDevices)
        if (same_ascii_letters(p.start, base, device)) return true;
    if (base < 4 ||
        !(same_ascii_letters(p.start, 3, "COM") || same_ascii_letters(p.start, 3, "LPT")))
        return false;
    const char* number = p.start + 3;
    if (base == 4) return number[0] >= '0' && number[0] <= '9';
    // U+00B9, U+00B2 and U+00B3 in UTF-8
    return base == 5 && (unsigned char)number[0] == 0xC2 &&
           ((unsigned char)number[1] == 0xB9 || (unsigned char)number[1] == 0xB2 ||
            (unsigned char)number[1] == 0xB3);
}

// A '~' followed by a digit is how Windows makes the short 8.3 names
// (PROGRA~1, or PROG~5IX.EXE): such a name may open another file of the
// folder by its short name.
bool has_short_name_shape(const PathComponent& p) {
    for (size_t i = 0; i + 1 < p.len; i++)
        if (p.start[i] == '~' && p.start[i + 1] >= '0' && p.start[i + 1] <= '9') return true;
    return false;
}

// The reason a name (slashes only) must not be unpacked, as a format for the
// name, of the rules every name keeps; null when it may.
const char* path_refusal(const char* name) {
    if (name[0] == '/' || (name[0] && name[1] == ':')) return "an absolute path in the zip: %s";
    PathComponent p;
    for (const char* rest = name; next_component(&rest, &p);)
        if (climbs(p)) return "a path with .. in the zip: %s";
    return nullptr;
}

// The same for the names of entries that are unpacked. Every platform
// refuses what Windows would read otherwise than it is written, so an
// archive unpacks the same everywhere.
const char* name_refusal(const char* name) {
    PathComponent p;
    for (const char* rest = name; next_component(&rest, &p);) {
        if (ends_in_dot_or_space(p)) return "a name ending in a dot or a space in the zip: %s";
        if (has_byte(p, ":")) return "an alternate data stream in the zip: %s";
        if (has_forbidden_byte(p)) return "a character Windows forbids in the zip: %s";
        if (is_device_name(p)) return "a device name in the zip: %s";
        if (has_short_name_shape(p)) return "a short name (~ and a digit) in the zip: %s";
    }
    return nullptr;
}

// Drops the empty and "." parts of a path in place, which leaves no
// separator at either end; Windows would otherwise fold them, and an
// extended-length path may not hold them.
void fold_path(char* path) {
    char* out = path;
    PathComponent p;
    for (const char* rest = path; next_component(&rest, &p);) {
        if (p.len == 0 || (p.len == 1 && p.start[0] == '.')) continue;
        if (out != path) *out++ = '/';
        std::memmove(out, p.start, p.len);
        out += p.len;
    }
    *out = '\0';
}

struct Walk {
    const uint8_t* archive;
    size_t n;
    ZipEntryWriter writer;
    void* context;
    UnzipFailure* failure;
    uint32_t writes;
    ZipPathSet paths; // of the entries unpacked so far
    // One buffer for all entries, the largest allocated before the first:
    // every fresh allocation costs the system's zeroed pages again.
    uint8_t* buffer;
    size_t buffer_size;
};

// The buffer an entry is unpacked into. A damaged size must not make us
// allocate gigabytes: no buffer needs to be larger than what the data can
// fill, and a smaller one gives the same result (the entry then fails with a
// wrong size).
uint64_t entry_capacity(uint16_t method, uint32_t packed_size, uint32_t size) {
    if (method == kMethodStored) return packed_size < size ? packed_size : size;
    if (method == kMethodDeflate)
        return uint64_t(packed_size) * kMaxDeflateRatio < size
                   ? uint64_t(packed_size) * kMaxDeflateRatio
                   : size;
    return 0;
}

// The largest buffer an entry of the directory needs, as far as the
// directory can be walked (the walk itself reports where it cannot). Data
// that cannot lie inside the archive needs none: that entry fails first.
size_t largest_capacity(const uint8_t* archive, size_t n, const Directory& dir) {
    uint64_t largest = 0;
    uint64_t pos = dir.offset;
    for (uint32_t i = 0; i < dir.entries && central_record_at(archive, n, pos); i++) {
        const uint8_t* record = archive + pos;
        uint32_t packed_size = le32(record + kCentralPackedSize);
        uint64_t data_end =
            uint64_t(le32(record + kCentralLocalOffset)) + kLocalHeaderSize + packed_size;
        uint64_t capacity =
            entry_capacity(le16(record + kCentralMethod), packed_size, le32(record + kCentralSize));
        if (data_end <= n && capacity > largest) largest = capacity;
        pos += next_record(record);
    }
    return largest <= SIZE_MAX ? size_t(largest) : SIZE_MAX;
}

// The walk's buffer with room for `capacity` bytes, or nullptr. The old
// buffer goes first, so that no more than one is held at any time.
uint8_t* buffer_for(Walk& w, size_t capacity) {
    if (capacity <= w.buffer_size) return w.buffer;
    std::free(w.buffer);
    w.buffer = static_cast<uint8_t*>(std::malloc(capacity));
    w.buffer_size = w.buffer ? capacity : 0;
    return w.buffer;
}

// Steps of one file entry once its name has passed the checks.
int unpack_file(Walk& w, const uint8_t* record, const char* name, const char* path) {
    uint16_t method = le16(record + kCentralMethod);
    uint32_t crc = le32(record + kCentralCrc32);
    uint32_t packed_size = le32(record + kCentralPackedSize);
    uint32_t size = le32(record + kCentralSize);
    uint32_t local = le32(record + kCentralLocalOffset);

    if (uint64_t(local) + kLocalHeaderSize > w.n || le32(w.archive + local) != kLocalSignature)
        return fail(w.failure, 0, "%s: a damaged local header", name);
    const uint8_t* header = w.archive + local;
    uint64_t data_start = uint64_t(local) + kLocalHeaderSize + le16(header + kLocalNameSize) +
                          le16(header + kLocalExtraSize);
    if (data_start + packed_size > w.n)
        return fail(w.failure, 0, "%s runs past the end of the zip", name);
    const uint8_t* data = w.archive + data_start;

    uint64_t capacity = entry_capacity(method, packed_size, size);
    uint8_t* out = buffer_for(w, capacity > 0 ? size_t(capacity) : 1);
    if (!out) return fail(w.failure, 0, "no memory for %s (%lu bytes)", name, (unsigned long)size);
    int result = 0;
    if (method == kMethodStored) {
        if (packed_size != size)
            result = fail(w.failure, 0, "%s: a stored entry with two sizes", name);
        else if (size > 0)
            std::memcpy(out, data, size);
    } else if (method == kMethodDeflate) {
        size_t produced = 0;
        int code = inflate_raw(data, packed_size, out, size_t(capacity), &produced);
        if (code < 0)
            result = fail(w.failure, 0, "%s could not be inflated (%d)", name, code);
        else if (produced != size)
            result = fail(w.failure, 0, "%s: wrong size or CRC-32", name);
    } else {
        result = fail(w.failure, 0, "%s uses compression method %u", name, unsigned(method));
    }
    if (result == 0 && crc32_of(out, size) != crc)
        result = fail(w.failure, 0, "%s: wrong size or CRC-32", name);
    if (result == 0) {
        UnpackedEntry entry = {path, false, out, size, ++w.writes};
        uint32_t system_error = 0;
        if (w.writer(w.context, entry, &system_error) != 0)
            result = fail(w.failure, system_error, "%s could not be written", path);
    }
    return result;
}

int unpack_entry(Walk& w, uint32_t index, const uint8_t* record) {
    uint16_t name_size = le16(record + kCentralNameSize);
    uint64_t name_start = uint64_t(record - w.archive) + kCentralRecordSize;
    if (name_size == 0 || name_size > kMaxNameSize || name_start + name_size > w.n)
        return fail(w.failure, 0, "a bad name at entry %u", unsigned(index));
    // The name is a C string from here on, for the checks and the writer alike.
    char name[kZipNameCapacity];
    std::memcpy(name, w.archive + name_start, name_size);
    name[name_size] = '\0';
    if (std::strlen(name) != name_size)
        return fail(w.failure, 0, "a bad name at entry %u", unsigned(index));

    if (le32(record + kCentralPackedSize) == kZip64Marker32 ||
        le32(record + kCentralSize) == kZip64Marker32 ||
        le32(record + kCentralLocalOffset) == kZip64Marker32)
        return fail(w.failure, 0, "%s is a ZIP64 entry", name);
    if (le16(record + kCentralFlags) & kFlagEncrypted)
        return fail(w.failure, 0, "%s is encrypted", name);
    for (char* c = name; *c; c++)
        if (*c == '\\') *c = '/';
    if (const char* refusal = path_refusal(name)) return fail(w.failure, 0, refusal, name);
    // The archive's top folder is taken off; what sits at the top itself
    // (the top folder's own entry, loose files) is not unpacked, so its
    // name does not matter.
    const char* slash = std::strchr(name, '/');
    if (!slash || slash[1] == '\0') return 0;
    if (const char* refusal = name_refusal(name)) return fail(w.failure, 0, refusal, name);
    size_t len = std::strlen(name);
    bool is_folder = name[len - 1] == '/';
    if (is_folder) name[--len] = '\0';
    char path[kZipNameCapacity];
    std::memcpy(path, slash + 1, std::strlen(slash + 1) + 1);
    fold_path(path);
    if (path[0] == '\0') return 0;
    switch (zip_path_set_add(&w.paths, path)) {
    case ZipPathAdd::added:
        break;
    case ZipPathAdd::seen_before:
        return fail(w.failure, 0,
                    "a path that an earlier entry has (ignoring case) in the zip: %s%s", name,
                    is_folder ? "/" : "");
    case ZipPathAdd::no_memory:
        return fail(w.failure, 0, "no memory for the names of the zip");
    }

    if (is_folder) {
        UnpackedEntry entry = {path, true, nullptr, 0, ++w.writes};
        uint32_t system_error = 0;
        if (w.writer(w.context, entry, &system_error) != 0)
            return fail(w.failure, system_error, "%s could not be made", path);
        return 0;
    }
    return unpack_file(w, record, name, path);
}

} // namespace

bool estimate_unpacked_size(const uint8_t* archive, size_t archive_nbytes, uint64_t* total_ret) {
    Directory dir;
    if (find_directory(archive, archive_nbytes, &dir) != kDirectoryOk) return false;
    uint64_t total = 0;
    uint64_t pos = dir.offset;
    for (uint32_t i = 0; i < dir.entries; i++) {
        if (!central_record_at(archive, archive_nbytes, pos)) return false;
        total += le32(archive + pos + kCentralSize);
        pos += next_record(archive + pos);
    }
    *total_ret = total;
    return true;
}

int unzip_archive_entries(const uint8_t* archive, size_t archive_nbytes, ZipEntryWriter writer,
                          void* writer_context, UnzipFailure* failure) {
    failure->reason[0] = '\0';
    failure->system_error = 0;
    Directory dir;
    switch (find_directory(archive, archive_nbytes, &dir)) {
    case kTooSmall:
        return fail(failure, 0, "not a zip (%lu bytes)", (unsigned long)archive_nbytes);
    case kNoEndRecord:
        return fail(failure, 0, "not a zip (no end of central directory)");
    case kZip64OrDamaged:
        return fail(failure, 0, "a ZIP64 or damaged zip");
    case kDirectoryOk:
        break;
    }
    Walk w = {archive, archive_nbytes, writer, writer_context, failure, 0, {}, nullptr, 0};
    if (!zip_path_set_init(&w.paths, dir.entries))
        return fail(failure, 0, "no memory for the names of the zip");
    // Should this fail, the buffer grows entry by entry, and an entry that
    // finds no memory is the one that fails.
    buffer_for(w, largest_capacity(archive, archive_nbytes, dir));
    int result = 0;
    uint64_t pos = dir.offset;
    for (uint32_t i = 0; i < dir.entries && result == 0; i++) {
        if (!central_record_at(archive, archive_nbytes, pos))
            result = fail(failure, 0, "a damaged central directory at entry %u", unsigned(i));
        else if (unpack_entry(w, i, archive + pos) != 0)
            result = 1;
        else
            pos += next_record(archive + pos);
    }
    std::free(w.buffer);
    zip_path_set_free(&w.paths);
    return result;
}
