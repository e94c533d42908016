#include "mac/openpgp_openssl.h"

#include "../unit/temp_tree.h"
#include "mac/files.h"
#include "mac/tool_runner.h"

#include <gtest/gtest.h>

#include <ctime>
#include <fcntl.h>

namespace {

// Signs with GnuPG and the test keys of tests/keys: "trusted" is the key that
// this test build trusts, "other" is not.
class Signatures : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        ignore_sigpipe();
        gnupg_ = new TempTree();
        const char* keys = getenv("MAC_TEST_KEYS");
        ASSERT_NE(keys, nullptr) << "MAC_TEST_KEYS names the folder of the test keys";
        chmod(gnupg_->root.c_str(), 0700);
        for (const char* who : {"trusted", "other"}) {
            ToolResult r = gpg({"--import", std::string(keys) + "/" + who + ".sec.asc"});
            ASSERT_TRUE(tool_succeeded(r)) << r.err;
        }
    }
    static void TearDownTestSuite() { delete gnupg_; }

    static ToolResult gpg(std::vector<std::string> args) {
        args.insert(args.begin(), {"--homedir", gnupg_->root, "--batch", "--yes"});
        return run_tool_capture("/usr/bin/gpg", args);
    }

    void SetUp() override {
        archive_ = tree_.file("Java.download", std::string(300000, 'j') + "archive end");
    }

    // The detached signature of the archive, by the key, with extra options.
    std::string sign(const char* who, std::vector<std::string> options = {}) {
        std::string out = tree_.path("signature");
        std::vector<std::string> args = {"-u", std::string(who) + "@test.invalid"};
        args.insert(args.end(), options.begin(), options.end());
        args.insert(args.end(), {"--detach-sign", "-o", out, archive_});
        ToolResult r = gpg(args);
        EXPECT_TRUE(tool_succeeded(r)) << r.err;
        std::string bytes;
        read_whole_file(out, bytes);
        unlink(out.c_str());
        return bytes;
    }

    // The reason, or "good".
    std::string verify(const std::string& signature) {
        std::string reason;
        int fd = open(archive_.c_str(), O_RDONLY | O_CLOEXEC);
        bool good = verify_signature_with_openssl(tree_.root, fd, signature,
                                                  static_cast<uint64_t>(time(nullptr)), reason);
        if (fd >= 0) close(fd);
        EXPECT_FALSE(path_exists(tree_.path("Java.verify.pem")));
        EXPECT_FALSE(path_exists(tree_.path("Java.verify.sig")));
        return good ? "good" : reason;
    }

    static TempTree* gnupg_;
    TempTree tree_;
    std::string archive_;
};

TempTree* Signatures::gnupg_ = nullptr;

const char kNotAPacket[] = "the signature file is not an OpenPGP signature packet";
const char kMismatch[] = "a signature that does not match the archive with Adoptium's key";

std::string replace_all(std::string text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

TEST_F(Signatures, GoodSignaturesInTheirForms) {
    EXPECT_EQ(verify(sign("trusted")), "good");
    EXPECT_EQ(verify(sign("trusted", {"--digest-algo", "SHA384"})), "good");
    EXPECT_EQ(verify(sign("trusted", {"--digest-algo", "SHA512"})), "good");

    std::string armored = sign("trusted", {"--armor"});
    ASSERT_EQ(armored.compare(0, 5, "-----"), 0);
    EXPECT_NE(armored.find("\n="), std::string::npos); // with its checksum line
    EXPECT_EQ(verify(armored), "good");
    std::string with_header =
        replace_all(armored, "SIGNATURE-----\n", "SIGNATURE-----\nVersion: Test 1\n");
    EXPECT_EQ(verify(replace_all(with_header, "\n", "\r\n")), "good");
    EXPECT_EQ(verify(replace_all(armored, "SIGNATURE-----\n", "SIGNATURE-----  \t\n")), "good");

    // Bytes after the packet are not read; the size limit counts them.
    std::string padded = sign("trusted");
    padded.resize(65536, '\0');
    EXPECT_EQ(verify(padded), "good");
    padded.push_back('\0');
    EXPECT_EQ(verify(padded), "the signature file is larger than 65536 bytes");
}

TEST_F(Signatures, Refusals) {
    std::string armored = sign("trusted", {"--armor"});
    EXPECT_EQ(verify(replace_all(armored, "-----BEGIN", "  -----BEGIN")), kNotAPacket);
    EXPECT_EQ(verify(replace_all(armored, "SIGNATURE-----\n\n", "SIGNATURE-----\n")), kNotAPacket);
    EXPECT_EQ(verify("-----BEGIN PGP SIGNATURE-----\n\n\xff\xfe\n"), kNotAPacket);
    EXPECT_EQ(verify(""), kNotAPacket);

    EXPECT_EQ(verify(sign("other")), kMismatch);
    EXPECT_EQ(verify(sign("trusted", {"--digest-algo", "SHA1"})),
              "a signature with hash algorithm 2, not SHA-256 or stronger");
    // The test keys are from 2020: a signature of then, valid for a day.
    EXPECT_EQ(verify(sign("trusted", {"--faked-system-time", "20200601T000000!",
                                      "--default-sig-expire", "1d"})),
              "an expired signature");
    EXPECT_EQ(verify(sign("trusted", {"--faked-system-time", "20200601T000000!"})), "good");

    std::string signature = sign("trusted");
    std::string bytes;
    ASSERT_TRUE(read_whole_file(archive_, bytes));
    bytes[150000] ^= 1;
    tree_.file("Java.download", bytes);
    EXPECT_EQ(verify(signature), kMismatch);
    unlink(archive_.c_str());
    EXPECT_EQ(verify(signature), kMismatch);
}

TEST_F(Signatures, FilesThatCannotBeWritten) {
    std::string signature = sign("trusted");
    tree_.folder("Java.verify.sig/inside");
    std::string reason;
    int fd = open(archive_.c_str(), O_RDONLY | O_CLOEXEC);
    EXPECT_FALSE(verify_signature_with_openssl(tree_.root, fd, signature,
                                               static_cast<uint64_t>(time(nullptr)), reason));
    EXPECT_EQ(reason, "its files could not be written");
    EXPECT_FALSE(path_exists(tree_.path("Java.verify.pem")));
    EXPECT_TRUE(path_exists(tree_.path("Java.verify.sig/inside")));

    EXPECT_FALSE(verify_signature_with_openssl(tree_.path("missing"), fd, signature,
                                               static_cast<uint64_t>(time(nullptr)), reason));
    EXPECT_EQ(reason, "its files could not be written");
    close(fd);
}

// Links planted at the two names lead no write elsewhere: they are removed,
// and their targets keep their bytes.
TEST_F(Signatures, PlantedLinksAreNotFollowed) {
    std::string signature = sign("trusted");
    std::string pem_target = tree_.file("elsewhere/pem", "someone's file\n");
    std::string sig_target = tree_.file("elsewhere/sig", "another file\n");
    tree_.link("Java.verify.pem", pem_target);
    tree_.link("Java.verify.sig", sig_target);
    EXPECT_EQ(verify(signature), "good");
    std::string bytes;
    ASSERT_TRUE(read_whole_file(pem_target, bytes));
    EXPECT_EQ(bytes, "someone's file\n");
    ASSERT_TRUE(read_whole_file(sig_target, bytes));
    EXPECT_EQ(bytes, "another file\n");
}

// The archive is read from the start of the descriptor, wherever it stands,
// and the bytes fed are the descriptor's even when the name leads elsewhere.
TEST_F(Signatures, ReadsTheDescriptorItIsGiven) {
    std::string signature = sign("trusted");
    int fd = open(archive_.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(lseek(fd, 0, SEEK_END), 300011);
    tree_.file("other", "not the archive");
    ASSERT_EQ(rename(tree_.path("other").c_str(), archive_.c_str()), 0);
    std::string reason;
    EXPECT_TRUE(verify_signature_with_openssl(tree_.root, fd, signature,
                                              static_cast<uint64_t>(time(nullptr)), reason))
        << reason;
    close(fd);
    EXPECT_FALSE(verify_signature_with_openssl(tree_.root, -1, signature,
                                               static_cast<uint64_t>(time(nullptr)), reason));
    EXPECT_EQ(reason, kMismatch);
}

} // namespace
