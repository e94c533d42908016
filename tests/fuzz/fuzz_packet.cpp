// The signature packet reader on any bytes. The first eight bytes are the current time.
#include "common/openpgp_signature.h"

#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 8) return 0;
    uint64_t now = 0;
    std::memcpy(&now, data, 8);
    data += 8, size -= 8;

    SignatureCheck check;
    SignatureReason reason;
    bool accepted = read_signature_packet(data, size, now, &check, &reason);
    char text[kSignatureReasonCapacity];
    format_signature_reason(reason, text, sizeof text);
    if (accepted != (reason.refusal == SignatureRefusal::none)) std::abort();
    if (!accepted) return 0;

    // The digest input lies inside the packet and the trailer names its length.
    if (check.hashed_part < data || check.hashed_part_nbytes < 6 ||
        check.hashed_part + check.hashed_part_nbytes > data + size)
        std::abort();
    size_t n = check.hashed_part_nbytes;
    const uint8_t trailer[6] = {
        0x04, 0xFF, uint8_t(n >> 24), uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n)};
    if (std::memcmp(trailer, check.hash_trailer, 6) != 0) std::abort();
    if (check.hashed_part[0] != 4 || check.hashed_part[1] != 0 || check.hashed_part[2] != 1 ||
        check.hashed_part[3] != check.hash_algorithm)
        std::abort();
    if (check.digest_nbytes != 32 && check.digest_nbytes != 48 && check.digest_nbytes != 64)
        std::abort();
    if (check.expiration_time != 0 &&
        now >= static_cast<uint64_t>(check.creation_time) + check.expiration_time)
        std::abort();
    return 0;
}
