// The strict zip reader of the Java installation: walks an archive held in
// memory in central-directory order, checks every entry and hands each one,
// with the archive's top folder taken off, to a writer that the caller
// supplies. Writing files is the writer's job, so this code needs no
// operating system.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr size_t kZipNameCapacity = 1024;   // names of 1 to 1023 bytes, NUL-terminated
constexpr size_t kZipReasonCapacity = 1200; // reason texts of up to 1199 bytes

// One checked entry as the writer sees it. The path is not empty and holds
// no backslash and no empty, "." or ".." part, so joined to the target with
// one separator it stays below it. No part is one that Windows would read
// otherwise than it is written: none ends in a dot or a space or names a
// device (CON, NUL, COM1...), and none holds a colon, a control character,
// one of <>"|?* or the '~' and digit of a short name. No two entries have
// one path, ignoring the case of ASCII letters. So a writer may take the path
// as it is.
struct UnpackedEntry {
    const char* path;      // below the target folder, '/'-separated UTF-8, NUL-terminated
    bool is_folder;        // create the folder with all missing parents
    const uint8_t* data;   // a file's bytes (nullptr for a folder)
    size_t size;           // a file's size
    uint32_t write_number; // 1 for the first write or folder creation, 2 for the next...
};

// Writes one entry below the target folder: a file replaces one of the same
// path, and missing parent folders are created. Returns 0 on success;
// otherwise nonzero, with *system_error set to the system's error code (0
// when there is none). It is called once per write or folder creation, in
// directory order, so write_number tells it when a sixteenth one is due (for
// a service's start-pending report, say).
typedef int (*ZipEntryWriter)(void* context, const UnpackedEntry& entry, uint32_t* system_error);

// Why an extraction stopped. The reason is complete text in UTF-8 (entry
// names are copied as they are, cut at 1199 bytes): a caller converts it and
// inserts it as text, never uses it as a format.
struct UnzipFailure {
    char reason[kZipReasonCapacity];
    uint32_t system_error; // set only when the writer failed
};

// The sum of all entries' uncompressed sizes (folders and top-level files
// included). Returns false when the central directory cannot be walked.
bool estimate_unpacked_size(const uint8_t* archive, size_t archive_nbytes, uint64_t* total_ret);

// Unpacks every entry below the archive's top folder through the writer,
// stopping at the first problem. Returns 0 on success, 1 with *failure
// filled in. What was written before a failure stays for the caller to remove.
int unzip_archive_entries(const uint8_t* archive, size_t archive_nbytes, ZipEntryWriter writer,
                          void* writer_context, UnzipFailure* failure);
