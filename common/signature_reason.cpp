#include "common/signature_reason.h"

#include "common/armor.h"

#include <cstdio>

void format_signature_reason(const SignatureReason& reason, char* text, size_t text_capacity) {
    if (text_capacity == 0) return;
    switch (reason.refusal) {
    case SignatureRefusal::none:
        text[0] = '\0';
        break;
    case SignatureRefusal::file_too_large:
        std::snprintf(text, text_capacity, "the signature file is larger than %d bytes",
                      static_cast<int>(kSignatureFileMaxBytes));
        break;
    case SignatureRefusal::not_a_signature:
        std::snprintf(text, text_capacity, "the signature file is not an OpenPGP signature");
        break;
    case SignatureRefusal::not_a_packet:
        std::snprintf(text, text_capacity, "the signature file is not an OpenPGP signature packet");
        break;
    case SignatureRefusal::not_v4_rsa_binary:
        std::snprintf(text, text_capacity,
                      "not a version 4 RSA signature of a binary document (version %d, type "
                      "0x%02x, key algorithm %d)",
                      reason.version, static_cast<unsigned>(reason.signature_type),
                      reason.key_algorithm);
        break;
    case SignatureRefusal::weak_hash:
        std::snprintf(text, text_capacity,
                      "a signature with hash algorithm %d, not SHA-256 or stronger",
                      reason.hash_algorithm);
        break;
    case SignatureRefusal::expired:
        std::snprintf(text, text_capacity, "an expired signature");
        break;
    }
}
