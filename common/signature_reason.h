// Why a detached signature was refused, as a code with its numbers and as the text that goes into
// the refusal message. Both launchers show the same texts.
#pragma once

#include <cstddef>

enum class SignatureRefusal {
    none,
    file_too_large,    // more than kSignatureFileMaxBytes
    not_a_signature,   // armored without the signature header line, or too much decoded
    not_a_packet,      // short file, bad header, tag, lengths, subpackets or MPI; bad armor lines
    not_v4_rsa_binary, // version, signature type or key algorithm not accepted
    weak_hash,         // hash algorithm other than SHA-256, SHA-384, SHA-512
    expired,
};

struct SignatureReason {
    SignatureRefusal refusal = SignatureRefusal::none;
    int version = 0;        // for not_v4_rsa_binary
    int signature_type = 0; // for not_v4_rsa_binary
    int key_algorithm = 0;  // for not_v4_rsa_binary
    int hash_algorithm = 0; // for weak_hash
};

// Room for a reason text: 299 bytes and the terminator.
constexpr size_t kSignatureReasonCapacity = 300;

// Refusals that the RSA step of either launcher reports.
constexpr const char kReasonSignatureMismatch[] =
    "a signature that does not match the archive with Adoptium's key";

// Writes the reason's text (UTF-8, here plain ASCII), cut to capacity and NUL-terminated.
void format_signature_reason(const SignatureReason& reason, char* text, size_t text_capacity);
