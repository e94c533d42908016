#include "common/openpgp_signature.h"

#include <cstring>

namespace {

constexpr int kTagSignature = 2;
constexpr int kSubpacketCreationTime = 2;
constexpr int kSubpacketExpirationTime = 3;

uint32_t be16(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) << 8 | p[1];
}

uint32_t be32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
           static_cast<uint32_t>(p[2]) << 8 | p[3];
}

bool refuse(SignatureReason* reason, SignatureRefusal refusal) {
    *reason = SignatureReason{};
    reason->refusal = refusal;
    return false;
}

bool not_a_packet(SignatureReason* reason) {
    return refuse(reason, SignatureRefusal::not_a_packet);
}

// Packet header, new and old format. Sets the header and body lengths; the body must be of at
// least 10 bytes and lie inside the data.
bool read_header(const uint8_t* data, size_t nbytes, size_t* header_nbytes, size_t* body_nbytes) {
    if (nbytes < 2 || (data[0] & 0x80) == 0) return false;
    int tag;
    uint32_t length;
    size_t header;
    if (data[0] & 0x40) {
        tag = data[0] & 0x3F;
        uint8_t first = data[1];
        if (first < 192) {
            length = first, header = 2;
        } else if (first <= 223) {
            if (nbytes < 3) return false;
            length = (first - 192u) * 256u + data[2] + 192u, header = 3;
        } else if (first == 255) {
            if (nbytes < 6) return false;
            length = be32(data + 2), header = 6;
        } else {
            return false; // partial body lengths
        }
    } else {
        tag = (data[0] >> 2) & 0x0F;
        switch (data[0] & 0x03) {
        case 0:
            length = data[1], header = 2;
            break;
        case 1:
            if (nbytes < 3) return false;
            length = be16(data + 1), header = 3;
            break;
        case 2:
            if (nbytes < 5) return false;
            length = be32(data + 1), header = 5;
            break;
        default:
            return false; // indeterminate length
        }
    }
    if (tag != kTagSignature) return false;
    // A four-byte length is a signed number in the format's reading: the top half is refused.
    if (length > 0x7FFFFFFFu || length < 10) return false;
    if (length > nbytes - header) return false;
    *header_nbytes = header;
    *body_nbytes = length;
    return true;
}

struct HashAlgorithm {
    int number;
    const char* name;
    size_t digest_nbytes;
};

constexpr HashAlgorithm kHashAlgorithms[] = {
    {8, "sha256", 32},
    {9, "sha384", 48},
    {10, "sha512", 64},
};

// Walks the hashed subpackets in body[6, end) and picks up the creation and expiration times.
bool read_hashed_subpackets(const uint8_t* body, size_t end, SignatureCheck* check) {
    size_t i = 6;
    while (i < end) {
        uint8_t first = body[i];
        uint64_t length;
        size_t length_nbytes;
        if (first == 0) {
            return false;
        } else if (first < 192) {
            length = first, length_nbytes = 1;
        } else if (first < 255) {
            if (i + 1 >= end) return false;
            length = (first - 192u) * 256u + body[i + 1] + 192u, length_nbytes = 2;
        } else {
            if (i + 4 >= end) return false;
            length = be32(body + i + 1), length_nbytes = 5;
            if (length == 0 || length > 0x7FFFFFFFu) return false;
        }
        // The length counts the type byte and the data.
        size_t start = i + length_nbytes;
        if (length > end - start) return false;
        int type = body[start] & 0x7F;
        if (length == 5 && type == kSubpacketCreationTime)
            check->creation_time = be32(body + start + 1);
        if (length == 5 && type == kSubpacketExpirationTime)
            check->expiration_time = be32(body + start + 1);
        i = start + static_cast<size_t>(length);
    }
    return true;
}

} // namespace

bool read_signature_packet(const uint8_t* data, size_t data_nbytes, uint64_t now,
                           SignatureCheck* check, SignatureReason* reason) {
    *check = SignatureCheck{};
    size_t header_nbytes = 0;
    size_t body_nbytes = 0;
    if (!read_header(data, data_nbytes, &header_nbytes, &body_nbytes)) return not_a_packet(reason);
    const uint8_t* body = data + header_nbytes;

    if (body[0] != 4 || body[1] != 0x00 || body[2] != 1) {
        *reason = SignatureReason{};
        reason->refusal = SignatureRefusal::not_v4_rsa_binary;
        reason->version = body[0];
        reason->signature_type = body[1];
        reason->key_algorithm = body[2];
        return false;
    }
    const HashAlgorithm* hash = nullptr;
    for (const HashAlgorithm& candidate : kHashAlgorithms)
        if (candidate.number == body[3]) hash = &candidate;
    if (!hash) {
        *reason = SignatureReason{};
        reason->refusal = SignatureRefusal::weak_hash;
        reason->hash_algorithm = body[3];
        return false;
    }

    // The end of the hashed area; the unhashed area's two length bytes follow it.
    size_t hashed_end = 6 + be16(body + 4);
    if (hashed_end + 2 > body_nbytes) return not_a_packet(reason);
    if (!read_hashed_subpackets(body, hashed_end, check)) return not_a_packet(reason);

    if (check->expiration_time != 0 &&
        now >= static_cast<uint64_t>(check->creation_time) + check->expiration_time)
        return refuse(reason, SignatureRefusal::expired);

    // Unhashed subpackets are never read: they are not covered by the signature.
    size_t quick_check = hashed_end + 2 + be16(body + hashed_end);
    if (quick_check + 4 > body_nbytes) return not_a_packet(reason);
    size_t mpi_nbytes = (be16(body + quick_check + 2) + 7) / 8;
    size_t mpi = quick_check + 4;
    if (mpi_nbytes < 1 || mpi_nbytes > kSignatureValueNbytes || mpi_nbytes > body_nbytes - mpi)
        return not_a_packet(reason);

    check->hash_algorithm = hash->number;
    check->hash_name = hash->name;
    check->digest_nbytes = hash->digest_nbytes;
    check->hashed_part = body;
    check->hashed_part_nbytes = hashed_end;
    check->hash_trailer[0] = 0x04;
    check->hash_trailer[1] = 0xFF;
    check->hash_trailer[2] = static_cast<uint8_t>(hashed_end >> 24);
    check->hash_trailer[3] = static_cast<uint8_t>(hashed_end >> 16);
    check->hash_trailer[4] = static_cast<uint8_t>(hashed_end >> 8);
    check->hash_trailer[5] = static_cast<uint8_t>(hashed_end);
    check->hash_left16[0] = body[quick_check];
    check->hash_left16[1] = body[quick_check + 1];
    std::memcpy(check->signature + kSignatureValueNbytes - mpi_nbytes, body + mpi, mpi_nbytes);
    *reason = SignatureReason{};
    return true;
}

bool read_signature_file(const uint8_t* file, size_t file_nbytes, ArmorRules rules, uint64_t now,
                         SignatureFile* out, SignatureReason* reason) {
    out->check = SignatureCheck{};
    if (!unwrap_signature_file(file, file_nbytes, rules, out->packet, &out->packet_nbytes, reason))
        return false;
    return read_signature_packet(out->packet, out->packet_nbytes, now, &out->check, reason);
}
