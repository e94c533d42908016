#include "common/openpgp_signature.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

Bytes be(uint64_t value, int nbytes) {
    Bytes out;
    for (int i = nbytes - 1; i >= 0; i--)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
    return out;
}

Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

// A subpacket with a one-byte length: the length counts the type byte.
Bytes subpacket(uint8_t type, const Bytes& data) {
    return cat({{static_cast<uint8_t>(data.size() + 1), type}, data});
}

// Two length bytes: for lengths from 192 to 8383.
Bytes subpacket2(uint8_t type, const Bytes& data) {
    size_t length = data.size() + 1;
    return cat({{static_cast<uint8_t>((length - 192) / 256 + 192),
                 static_cast<uint8_t>((length - 192) % 256), type},
                data});
}

Bytes subpacket5(uint8_t type, const Bytes& data) {
    return cat({{255}, be(data.size() + 1, 4), {type}, data});
}

struct Body {
    uint8_t version = 4, type = 0x00, key_algorithm = 1, hash_algorithm = 8;
    Bytes hashed = subpacket(2, be(1700000000, 4));
    Bytes unhashed = subpacket(16, Bytes(8, 0x11));
    uint8_t left16[2] = {0xAB, 0xCD};
    uint32_t mpi_bits = 2048;
    Bytes mpi = Bytes(256, 0xC3);

    Bytes bytes() const {
        return cat({{version, type, key_algorithm, hash_algorithm},
                    be(hashed.size(), 2),
                    hashed,
                    be(unhashed.size(), 2),
                    unhashed,
                    {left16[0], left16[1]},
                    be(mpi_bits, 2),
                    mpi});
    }
};

Bytes new_format(const Bytes& body, uint8_t tag = 2) {
    Bytes header{static_cast<uint8_t>(0xC0 | tag)};
    size_t n = body.size();
    if (n < 192) {
        header.push_back(static_cast<uint8_t>(n));
    } else if (n < 8384) {
        header.push_back(static_cast<uint8_t>((n - 192) / 256 + 192));
        header.push_back(static_cast<uint8_t>((n - 192) % 256));
    } else {
        header.push_back(255);
        Bytes length = be(n, 4);
        header.insert(header.end(), length.begin(), length.end());
    }
    return cat({header, body});
}

Bytes new_format5(const Bytes& body) {
    return cat({{0xC2, 255}, be(body.size(), 4), body});
}

// Old format; length_type 0, 1 or 2 gives one, two or four length bytes.
Bytes old_format(const Bytes& body, int length_type, uint8_t tag = 2) {
    Bytes header{static_cast<uint8_t>(0x80 | tag << 2 | length_type)};
    Bytes length = be(body.size(), length_type == 0 ? 1 : length_type == 1 ? 2 : 4);
    return cat({header, length, body});
}

struct Read {
    bool accepted;
    SignatureReason reason;
    SignatureCheck check;
};

Read read(const Bytes& packet, uint64_t now = 1800000000) {
    Read r{};
    r.accepted = read_signature_packet(packet.data(), packet.size(), now, &r.check, &r.reason);
    EXPECT_EQ(r.accepted, r.reason.refusal == SignatureRefusal::none);
    return r;
}

// Packets that differ from a good one in one bound each: the accepted side of the bound and the
// refused side (always "not a packet").
struct BoundCase {
    const char* name;
    Bytes packet;
    bool accepted;
};

std::vector<BoundCase> bound_cases() {
    Bytes body = Body{}.bytes(); // 284 bytes
    Body small_signature;
    small_signature.mpi_bits = 1024;
    small_signature.mpi.resize(128);
    Bytes small = small_signature.bytes(); // below 192 bytes
    Bytes short_body = Body{}.bytes();
    short_body.resize(9);

    Body long_hashed;
    long_hashed.hashed = cat({subpacket(2, be(1, 4)), subpacket2(20, Bytes(3000, 'n'))});
    Bytes big = long_hashed.bytes();

    auto with_hashed = [](Bytes hashed) {
        Body b;
        b.hashed = std::move(hashed);
        return new_format(b.bytes());
    };
    // A hashed area whose declared length H ends the area after `area` bytes, while the bytes
    // stay as they are: a subpacket can then run past E.
    auto with_hashed_length = [](const Bytes& area, size_t declared) {
        Body b;
        b.hashed = area;
        Bytes bytes = b.bytes();
        bytes[4] = static_cast<uint8_t>(declared >> 8);
        bytes[5] = static_cast<uint8_t>(declared);
        return new_format(bytes);
    };
    Bytes two_byte_sub = subpacket2(20, Bytes(191, 'x')); // length 192
    Bytes five_byte_sub = subpacket5(20, Bytes(4, 'y'));

    auto with_tail = [&](size_t cut, size_t add) {
        Bytes b = body;
        b.resize(b.size() - cut);
        b.insert(b.end(), add, 0);
        return b;
    };
    auto mpi = [](uint32_t bits, size_t nbytes) {
        Body b;
        b.mpi_bits = bits;
        b.mpi = Bytes(nbytes, 0x01);
        return new_format(b.bytes());
    };
    Body no_unhashed;
    no_unhashed.unhashed.clear();

    return {
        {"new format, one length byte", new_format(small), true},
        {"new format, two length bytes", new_format(body), true},
        {"new format, two length bytes, long", new_format(big), true},
        {"new format, four length bytes", new_format5(body), true},
        {"new format, partial length", cat({{0xC2, 224}, body}), false},
        {"new format, partial length 254", cat({{0xC2, 254}, body}), false},
        {"new format, two length bytes cut off", {0xC2, 192}, false},
        {"new format, four length bytes cut off", {0xC2, 255, 0, 0, 0}, false},
        {"old format, one length byte", old_format(small, 0), true},
        {"old format, two length bytes", old_format(body, 1), true},
        {"old format, four length bytes", old_format(body, 2), true},
        {"old format, indeterminate length", cat({{0x8B}, body}), false},
        {"old format, two length bytes cut off", {0x89, 0}, false},
        {"old format, four length bytes cut off", {0x8A, 0, 0, 1}, false},
        {"top bit clear", cat({{0x42, static_cast<uint8_t>(small.size())}, small}), false},
        {"new format tag 1", new_format(body, 1), false},
        {"old format tag 6", old_format(body, 0, 6), false},
        {"one byte", {0xC2}, false},
        {"nothing", {}, false},
        {"length 2^31 as a signed number", cat({{0xC2, 255, 0x80, 0, 0, 0}, body}), false},
        {"body of 9 bytes", new_format(short_body), false},
        {"length one past the data", cat({{0xC2, static_cast<uint8_t>(small.size() + 1)}, small}),
         false},
        {"length exactly the data", cat({{0xC2, static_cast<uint8_t>(small.size())}, small}), true},
        {"bytes after the packet are ignored", cat({new_format(body), {1, 2, 3}}), true},
        {"no unhashed subpackets", new_format(no_unhashed.bytes()), true},
        {"no hashed subpackets", with_hashed({}), true},
        {"subpacket of length 0", with_hashed({0}), false},
        {"subpacket ends at E", with_hashed(subpacket(20, Bytes(10, 'a'))), true},
        {"subpacket runs one past E", with_hashed_length(subpacket(20, Bytes(10, 'a')), 11), false},
        // The subpacket's last byte is also the high byte of an empty unhashed area, so only the
        // subpacket bound refuses it.
        {"subpacket overlaps the unhashed length",
         new_format(cat({{4, 0, 1, 8},
                         be(5, 2),
                         {5, 20, 1, 2, 3, 0},
                         {0, 0xAB, 0xCD},
                         be(2048, 2),
                         Bytes(256, 0xC3)})),
         false},
        {"two-byte subpacket length", with_hashed(two_byte_sub), true},
        {"two-byte subpacket length, second byte at E", with_hashed_length({192, 0}, 1), false},
        {"two-byte subpacket runs past E", with_hashed_length(two_byte_sub, 192), false},
        {"five-byte subpacket length", with_hashed(five_byte_sub), true},
        {"five-byte subpacket length, last byte at E", with_hashed_length({255, 0, 0, 0, 1, 20}, 4),
         false},
        {"five-byte subpacket length 0", with_hashed({255, 0, 0, 0, 0}), false},
        {"five-byte subpacket length 2^31", with_hashed({255, 0x80, 0, 0, 0, 20}), false},
        {"five-byte subpacket runs past E", with_hashed({255, 0, 0, 0, 9, 20, 1, 2}), false},
        {"critical unknown subpacket is skipped", with_hashed(subpacket(0x80 | 99, {1})), true},
        {"unhashed length bytes at the end of the packet",
         new_format(cat({{4, 0, 1, 8}, be(5, 2), subpacket(20, {1, 2, 3}), {0}})), false},
        {"hashed area larger than the packet",
         new_format(cat({{4, 0, 1, 8}, be(500, 2), Bytes(20, 0)})), false},
        {"unhashed area runs past the packet",
         new_format(cat({{4, 0, 1, 8, 0, 0}, be(200, 2), Bytes(20, 0)})), false},
        {"MPI of 2048 bits", mpi(2048, 256), true},
        {"MPI of 2049 bits", mpi(2049, 257), false},
        {"MPI of 1 bit", mpi(1, 1), true},
        {"MPI of 0 bits", mpi(0, 0), false},
        {"MPI one byte short", new_format(with_tail(1, 0)), false},
        {"MPI count bytes missing", new_format(with_tail(257, 0)), false},
        {"quick-check bytes missing", new_format(with_tail(260, 0)), false},
        {"one quick-check byte only", new_format(with_tail(259, 0)), false},
    };
}

TEST(OpenPgpSignature, PacketAndSubpacketBounds) {
    for (const BoundCase& c : bound_cases()) {
        SCOPED_TRACE(c.name);
        Read r = read(c.packet);
        EXPECT_EQ(r.accepted, c.accepted);
        if (!c.accepted) {
            EXPECT_EQ(r.reason.refusal, SignatureRefusal::not_a_packet);
        }
    }
}

TEST(OpenPgpSignature, FieldChecksInTheirOrder) {
    struct {
        const char* name;
        void (*change)(Body&); // from the default body
        SignatureReason reason;
    } table[] = {
        {"version 3",
         [](Body& b) { b.version = 3; },
         {SignatureRefusal::not_v4_rsa_binary, 3, 0x00, 1}},
        {"text document",
         [](Body& b) { b.type = 0x01; },
         {SignatureRefusal::not_v4_rsa_binary, 4, 0x01, 1}},
        {"EdDSA",
         [](Body& b) { b.key_algorithm = 22; },
         {SignatureRefusal::not_v4_rsa_binary, 4, 0x00, 22}},
        {"version before hash",
         [](Body& b) {
             b.version = 5;
             b.hash_algorithm = 2;
         },
         {SignatureRefusal::not_v4_rsa_binary, 5, 0x00, 1}},
        {"SHA-1", [](Body& b) { b.hash_algorithm = 2; }, {SignatureRefusal::weak_hash, 0, 0, 0, 2}},
        {"SHA-224",
         [](Body& b) { b.hash_algorithm = 11; },
         {SignatureRefusal::weak_hash, 0, 0, 0, 11}},
        {"hash before subpackets",
         [](Body& b) {
             b.hash_algorithm = 1;
             b.hashed = {0};
         },
         {SignatureRefusal::weak_hash, 0, 0, 0, 1}},
        {"expiry before the MPI",
         [](Body& b) {
             b.hashed = cat({subpacket(2, be(100, 4)), subpacket(3, be(10, 4))});
             b.mpi_bits = 0;
         },
         {SignatureRefusal::expired}},
        {"subpackets before expiry",
         [](Body& b) {
             b.hashed = cat({subpacket(2, be(100, 4)), subpacket(3, be(10, 4)), {0}});
         },
         {SignatureRefusal::not_a_packet}},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.name);
        Body body;
        row.change(body);
        Read r = read(new_format(body.bytes()));
        EXPECT_FALSE(r.accepted);
        EXPECT_EQ(r.reason.refusal, row.reason.refusal);
        EXPECT_EQ(r.reason.version, row.reason.version);
        EXPECT_EQ(r.reason.signature_type, row.reason.signature_type);
        EXPECT_EQ(r.reason.key_algorithm, row.reason.key_algorithm);
        EXPECT_EQ(r.reason.hash_algorithm, row.reason.hash_algorithm);
    }
}

TEST(OpenPgpSignature, ExpiryRule) {
    const uint32_t created = 1700000000;
    struct {
        const char* name;
        Bytes hashed;
        uint64_t now;
        bool expired;
    } table[] = {
        {"one second before", cat({subpacket(2, be(created, 4)), subpacket(3, be(60, 4))}),
         created + 59, false},
        {"exactly creation plus expiration",
         cat({subpacket(2, be(created, 4)), subpacket(3, be(60, 4))}), created + 60, true},
        {"critical expiration subpacket",
         cat({subpacket(2, be(created, 4)), subpacket(0x83, be(60, 4))}), created + 60, true},
        {"expiration of 0 never expires",
         cat({subpacket(2, be(created, 4)), subpacket(3, be(0, 4))}), UINT64_MAX, false},
        {"no expiration subpacket", subpacket(2, be(created, 4)), UINT64_MAX, false},
        {"creation in the future", subpacket(2, be(created, 4)), 0, false},
        {"no wrap past 2^32", cat({subpacket(2, be(0xFFFFFFF0u, 4)), subpacket(3, be(0x20, 4))}),
         0x100000000ull, false},
        {"expiration subpacket of length 6 is not used",
         cat({subpacket(2, be(created, 4)), subpacket(3, be(60, 5))}), created + 60, false},
        {"times in five-byte subpackets",
         cat({subpacket5(2, be(created, 4)), subpacket5(3, be(60, 4))}), created + 60, true},
        {"expiration without creation counts from 0", subpacket(3, be(1000, 4)), 1000, true},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.name);
        Body b;
        b.hashed = row.hashed;
        Read r = read(new_format(b.bytes()), row.now);
        EXPECT_EQ(r.reason.refusal,
                  row.expired ? SignatureRefusal::expired : SignatureRefusal::none);
    }
}

TEST(OpenPgpSignature, RecordHoldsDigestInputAndRightAlignedValue) {
    struct {
        uint32_t bits;
        size_t nbytes;
        uint8_t hash_algorithm;
        const char* hash_name;
        size_t digest_nbytes;
    } table[] = {
        {2048, 256, 8, "sha256", 32},
        {2047, 256, 9, "sha384", 48},
        {2040, 255, 10, "sha512", 64},
        {9, 2, 8, "sha256", 32},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.bits);
        Body b;
        b.hash_algorithm = row.hash_algorithm;
        b.hashed = cat({subpacket(33, Bytes(21, 0x44)), subpacket(2, be(1600000000, 4)),
                        subpacket(3, be(86400, 4))});
        b.mpi_bits = row.bits;
        b.mpi.clear();
        for (size_t i = 0; i < row.nbytes; i++)
            b.mpi.push_back(static_cast<uint8_t>(0x7F - i));
        Bytes body = b.bytes();
        Bytes packet = new_format(body);
        Read r = read(packet, 1600000000);
        ASSERT_TRUE(r.accepted);
        EXPECT_EQ(r.check.hash_algorithm, row.hash_algorithm);
        EXPECT_STREQ(r.check.hash_name, row.hash_name);
        EXPECT_EQ(r.check.digest_nbytes, row.digest_nbytes);
        EXPECT_EQ(r.check.creation_time, 1600000000u);
        EXPECT_EQ(r.check.expiration_time, 86400u);

        const size_t hashed_end = 6 + b.hashed.size();
        ASSERT_EQ(r.check.hashed_part_nbytes, hashed_end);
        EXPECT_EQ(r.check.hashed_part, packet.data() + (packet.size() - body.size()));
        EXPECT_EQ(Bytes(r.check.hashed_part, r.check.hashed_part + hashed_end),
                  Bytes(body.begin(), body.begin() + static_cast<long>(hashed_end)));
        EXPECT_EQ(Bytes(r.check.hash_trailer, r.check.hash_trailer + 6),
                  cat({{0x04, 0xFF}, be(hashed_end, 4)}));
        EXPECT_EQ(r.check.hash_left16[0], 0xAB);
        EXPECT_EQ(r.check.hash_left16[1], 0xCD);

        Bytes expected_value = cat({Bytes(256 - row.nbytes, 0), b.mpi});
        EXPECT_EQ(Bytes(r.check.signature, r.check.signature + 256), expected_value);
    }
}

TEST(OpenPgpSignature, FileIsUnwrappedThenRead) {
    Body b;
    Bytes packet = old_format(b.bytes(), 1);
    // Base64 of the packet, in lines of 64 characters.
    static const char alphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    for (size_t i = 0; i < packet.size(); i += 3) {
        uint32_t v = packet[i] << 16;
        if (i + 1 < packet.size()) v |= packet[i + 1] << 8;
        if (i + 2 < packet.size()) v |= packet[i + 2];
        for (size_t k = 0; k < 4; k++)
            text += k <= packet.size() - i ? alphabet[(v >> (18 - 6 * k)) & 63] : '=';
        if (text.size() % 65 == 64) text += '\n';
    }
    std::string armored = "-----BEGIN PGP SIGNATURE-----\nComment: x\n\n" + text +
                          "\n=abcd\n-----END PGP SIGNATURE-----\n";
    for (ArmorRules rules : {ArmorRules::byte_search, ArmorRules::line_rules}) {
        for (const std::string& file : {armored, std::string(packet.begin(), packet.end())}) {
            auto out = std::make_unique<SignatureFile>();
            SignatureReason reason;
            ASSERT_TRUE(read_signature_file(reinterpret_cast<const uint8_t*>(file.data()),
                                            file.size(), rules, 1800000000, out.get(), &reason));
            EXPECT_EQ(Bytes(out->packet, out->packet + out->packet_nbytes), packet);
            EXPECT_EQ(out->check.hashed_part, out->packet + 3);
        }
        // Bytes after the packet count toward the file size only.
        std::string largest(packet.begin(), packet.end());
        largest.resize(kSignatureFileMaxBytes, '\0');
        auto out = std::make_unique<SignatureFile>();
        SignatureReason reason;
        EXPECT_TRUE(read_signature_file(reinterpret_cast<const uint8_t*>(largest.data()),
                                        largest.size(), rules, 0, out.get(), &reason));
        largest += '\0';
        EXPECT_FALSE(read_signature_file(reinterpret_cast<const uint8_t*>(largest.data()),
                                         largest.size(), rules, 0, out.get(), &reason));
        EXPECT_EQ(reason.refusal, SignatureRefusal::file_too_large);

        std::string html = "<html>not found</html>";
        EXPECT_FALSE(read_signature_file(reinterpret_cast<const uint8_t*>(html.data()), html.size(),
                                         rules, 0, out.get(), &reason));
        EXPECT_EQ(reason.refusal, SignatureRefusal::not_a_packet);
    }
}

} // namespace
