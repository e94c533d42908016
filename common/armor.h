// Unwrapping a detached signature file: an ASCII-armored file (RFC 4880, section 6.2) is decoded
// to its packet, any other file is taken as the packet as it stands.
#pragma once

#include "common/signature_reason.h"

#include <cstddef>
#include <cstdint>

// Largest signature file read, and the room for the decoded packet of an armored one.
constexpr size_t kSignatureFileMaxBytes = 65536;
constexpr size_t kSignaturePacketMaxBytes = 65536;

// The two launchers find the armor differently; both decode the body the same way.
enum class ArmorRules {
    // Windows: the header line is found by a byte search anywhere in the file, the body ends at
    // the first line that starts with '-' or '=', an over-long body is "not a signature".
    byte_search,
    // macOS: the file must be valid UTF-8, the header must be a whole line (trailing white space
    // allowed), the body ends at a line that starts with '=' or "-----", and every failure is
    // "not a packet".
    line_rules,
};

// Copies the packet of the file into packet (room for kSignaturePacketMaxBytes) and sets
// packet_nbytes. On failure returns false and sets reason. A packet that is too short is left
// for the packet reader to refuse.
bool unwrap_signature_file(const uint8_t* file, size_t file_nbytes, ArmorRules rules,
                           uint8_t* packet, size_t* packet_nbytes, SignatureReason* reason);
