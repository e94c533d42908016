#include "common/armor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

constexpr char kHeader[] = "-----BEGIN PGP SIGNATURE-----";
constexpr char kTail[] = "-----END PGP SIGNATURE-----\n";

// What one form gives for a file: the decoded bytes, or a refusal.
struct Outcome {
    SignatureRefusal refusal; // none: decoded holds the packet
    std::string decoded;
};

struct ArmorCase {
    const char* name;
    std::string file;
    Outcome byte_search;
    Outcome line_rules;
};

const Outcome kNotSignature{SignatureRefusal::not_a_signature, ""};
const Outcome kNotPacket{SignatureRefusal::not_a_packet, ""};
Outcome ok(const std::string& decoded) {
    return Outcome{SignatureRefusal::none, decoded};
}

std::string header() {
    return std::string(kHeader) + "\n";
}

// "QUJD" is "ABC", "RUZH" is "EFG".
std::vector<ArmorCase> cases() {
    return {
        {"plain", header() + "\nQUJD\nRUZH\n=AbCd\n" + kTail, ok("ABCEFG"), ok("ABCEFG")},
        {"crlf line ends", header() + "\r\n" + "QUJD\r\nRUZH\r\n=AbCd\r\n" + kTail, ok("ABCEFG"),
         ok("ABCEFG")},
        {"comment and version headers",
         header() + "Version: GnuPG v2\nComment: made for a test\n\nQUJD\n" + kTail, ok("ABC"),
         ok("ABC")},
        {"blank line of tabs and spaces", header() + "Comment: x\n \t \r\nQUJD\n" + kTail,
         ok("ABC"), ok("ABC")},
        // Without the blank line the Windows form skips everything and decodes nothing, which
        // the packet reader refuses; the macOS form refuses at once.
        {"no blank line after the header", header() + "QUJD\n" + kTail, ok(""), kNotPacket},
        {"header line with trailing spaces", std::string(kHeader) + "  \t\n\nQUJD\n" + kTail,
         ok("ABC"), ok("ABC")},
        {"header line with leading space", "----- x\n " + header() + "\nQUJD\n" + kTail, ok("ABC"),
         kNotPacket},
        {"header found inside a line",
         "-----BEGIN PGP MESSAGE----- " + header() + "\nQUJD\n" + kTail, ok("ABC"), kNotPacket},
        {"header after other lines", "-----BEGIN X-----\nfoo\n" + header() + "\nQUJD\n" + kTail,
         ok("ABC"), ok("ABC")},
        {"message armor instead of signature",
         "-----BEGIN PGP MESSAGE-----\n\nQUJD\n-----END PGP MESSAGE-----\n", kNotSignature,
         kNotPacket},
        {"header line without line feed", kHeader, ok(""), kNotPacket},
        {"a body line starting with one hyphen", header() + "\nQUJD\n-RUZH\n" + kTail, ok("ABC"),
         ok("ABCEFG")},
        {"a body line starting with =", header() + "\nQUJD\n=RUZH\nRUZH\n" + kTail, ok("ABC"),
         ok("ABC")},
        {"padding and spaces inside lines", header() + "\nQU J=D\n Q\tUJD\n", ok("ABCABC"),
         ok("ABCABC")},
        {"bits left over are dropped", header() + "\nQUJDRA\n", ok("ABCD"), ok("ABCD")},
        {"no tail line", header() + "\nQUJD", ok("ABC"), ok("ABC")},
        {"invalid utf-8 in an armor header", header() + "Comment: \xff\xfe\n\nQUJD\n" + kTail,
         ok("ABC"), kNotPacket},
        // U+00A0 is white space for the macOS form only.
        {"unicode blank line", header() + "\xc2\xa0\nQUJD\n\nRUZH\n" + kTail, ok("EFG"),
         ok("ABCEFG")},
        {"unicode white space after the header line",
         std::string(kHeader) + "\xe2\x80\x83\n\nQUJD\n" + kTail, ok("ABC"), ok("ABC")},
        {"binary packet", "\x89\x01\x02", ok("\x89\x01\x02"), ok("\x89\x01\x02")},
        {"four hyphens are not armor", "----", ok("----"), ok("----")},
        {"html error page", "<html>-----BEGIN PGP SIGNATURE-----\n\nQUJD\n",
         ok("<html>-----BEGIN PGP SIGNATURE-----\n\nQUJD\n"),
         ok("<html>-----BEGIN PGP SIGNATURE-----\n\nQUJD\n")},
        {"empty file", "", ok(""), ok("")},
    };
}

Outcome unwrap(const std::string& file, ArmorRules rules) {
    std::vector<uint8_t> packet(kSignaturePacketMaxBytes);
    size_t packet_nbytes = 12345;
    SignatureReason reason;
    reason.refusal = SignatureRefusal::expired;
    bool done = unwrap_signature_file(reinterpret_cast<const uint8_t*>(file.data()), file.size(),
                                      rules, packet.data(), &packet_nbytes, &reason);
    EXPECT_EQ(done, reason.refusal == SignatureRefusal::none);
    if (!done) {
        EXPECT_EQ(packet_nbytes, 0u);
        return Outcome{reason.refusal, ""};
    }
    return ok(std::string(packet.begin(), packet.begin() + static_cast<long>(packet_nbytes)));
}

TEST(Armor, BothFormsUnwrapAsTheirRulesSay) {
    for (const ArmorCase& c : cases()) {
        SCOPED_TRACE(c.name);
        Outcome byte_search = unwrap(c.file, ArmorRules::byte_search);
        EXPECT_EQ(byte_search.refusal, c.byte_search.refusal);
        EXPECT_EQ(byte_search.decoded, c.byte_search.decoded);
        Outcome line_rules = unwrap(c.file, ArmorRules::line_rules);
        EXPECT_EQ(line_rules.refusal, c.line_rules.refusal);
        EXPECT_EQ(line_rules.decoded, c.line_rules.decoded);
    }
}

TEST(Armor, FileSizeLimitIsInclusive) {
    for (ArmorRules rules : {ArmorRules::byte_search, ArmorRules::line_rules}) {
        std::string largest(kSignatureFileMaxBytes, '\x89');
        EXPECT_EQ(unwrap(largest, rules).decoded, largest);
        std::string armored = header() + "\n" + std::string(kSignatureFileMaxBytes, 'A');
        armored.resize(kSignatureFileMaxBytes);
        // 65536 bytes of armor decode to fewer bytes, all zero here.
        Outcome decoded = unwrap(armored, rules);
        EXPECT_EQ(decoded.refusal, SignatureRefusal::none);
        EXPECT_EQ(decoded.decoded.size(), (kSignatureFileMaxBytes - 31) * 6 / 8);
        EXPECT_EQ(unwrap(largest + "\x89", rules).refusal, SignatureRefusal::file_too_large);
        EXPECT_EQ(unwrap(armored + "A", rules).refusal, SignatureRefusal::file_too_large);
    }
}

TEST(Armor, ReasonTexts) {
    struct {
        SignatureReason reason;
        const char* text;
    } table[] = {
        {{SignatureRefusal::file_too_large}, "the signature file is larger than 65536 bytes"},
        {{SignatureRefusal::not_a_signature}, "the signature file is not an OpenPGP signature"},
        {{SignatureRefusal::not_a_packet}, "the signature file is not an OpenPGP signature packet"},
        {{SignatureRefusal::not_v4_rsa_binary, 3, 0x01, 22},
         "not a version 4 RSA signature of a binary document (version 3, type 0x01, key "
         "algorithm 22)"},
        {{SignatureRefusal::not_v4_rsa_binary, 4, 0xAB, 1},
         "not a version 4 RSA signature of a binary document (version 4, type 0xab, key "
         "algorithm 1)"},
        {{SignatureRefusal::weak_hash, 0, 0, 0, 11},
         "a signature with hash algorithm 11, not SHA-256 or stronger"},
        {{SignatureRefusal::expired}, "an expired signature"},
        {{SignatureRefusal::none}, ""},
    };
    for (const auto& row : table) {
        char text[kSignatureReasonCapacity];
        format_signature_reason(row.reason, text, sizeof text);
        EXPECT_STREQ(text, row.text);
    }
    char cut[8];
    format_signature_reason({SignatureRefusal::expired}, cut, sizeof cut);
    EXPECT_STREQ(cut, "an expi");
}

} // namespace
