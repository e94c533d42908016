#include "mac/openpgp_openssl.h"

#include "common/openpgp_signature.h"
#include "mac/file_writes.h"
#include "mac/files.h"
#include "mac/text.h"
#include "mac/tool_runner.h"
#include "mac/trusted_key.h"

#include <cerrno>
#include <memory>
#include <unistd.h>

namespace {

constexpr size_t kFeedPieceNbytes = 8192;

bool write_all(int fd, const uint8_t* data, size_t nbytes) {
    while (nbytes > 0) {
        ssize_t n = write(fd, data, nbytes);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        nbytes -= static_cast<size_t>(n);
    }
    return true;
}

// The archive in pieces, then the signature's trailer: the bytes that the
// OpenPGP digest is taken over. Read by offset, so that the descriptor's own
// position does not matter.
bool feed_signed_data(int fd, int archive_fd, const std::string& trailer) {
    if (fd < 0 || archive_fd < 0) return false;
    uint8_t piece[kFeedPieceNbytes];
    off_t offset = 0;
    for (;;) {
        ssize_t n = pread(archive_fd, piece, sizeof piece, offset);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) break;
        if (!write_all(fd, piece, static_cast<size_t>(n))) return false;
        offset += n;
    }
    return write_all(fd, reinterpret_cast<const uint8_t*>(trailer.data()), trailer.size());
}

// openssl takes the digest of the data fed to it and checks the RSA
// signature over it with the key file.
bool verify_with_openssl(const std::string& app_folder, int archive_fd, const SignatureCheck& check,
                         std::string& reason_out) {
    std::string trailer(reinterpret_cast<const char*>(check.hashed_part), check.hashed_part_nbytes);
    trailer.append(reinterpret_cast<const char*>(check.hash_trailer), sizeof check.hash_trailer);
    std::string value(reinterpret_cast<const char*>(check.signature), sizeof check.signature);
    std::string pem(trusted_signing_key.pem, trusted_signing_key.pem_nbytes);

    std::string pem_path = join_path(app_folder, "Java.verify.pem");
    std::string sig_path = join_path(app_folder, "Java.verify.sig");
    bool good = false;
    // The app folder may be one that others can write: a link planted at
    // either name must not lead the writes to another file.
    if (write_fresh_file(pem_path, pem) != 0 || write_fresh_file(sig_path, value) != 0) {
        reason_out = "its files could not be written";
    } else {
        BackgroundTool openssl =
            start_tool_background(kOpensslProgram,
                                  {"dgst", format_message("-{}", {check.hash_name}), "-verify",
                                   pem_path, "-signature", sig_path},
                                  ToolStream::pipe, ToolStream::null_device);
        if (openssl.pid < 0) {
            reason_out = format_message("{} could not be started", {kOpensslProgram});
        } else {
            bool fed = feed_signed_data(openssl.input_fd, archive_fd, trailer);
            good = finish_background_tool(openssl) == 0 && fed;
            if (!good) reason_out = kReasonSignatureMismatch;
        }
    }
    unlink(pem_path.c_str());
    unlink(sig_path.c_str());
    return good;
}

} // namespace

bool verify_signature_with_openssl(const std::string& app_folder, int archive_fd,
                                   const std::string& signature, uint64_t now,
                                   std::string& reason_out) {
    SignatureReason why;
    auto file = std::make_unique<SignatureFile>();
    if (signature.size() > kSignatureFileMaxBytes)
        why.refusal = SignatureRefusal::file_too_large;
    else if (read_signature_file(reinterpret_cast<const uint8_t*>(signature.data()),
                                 signature.size(), ArmorRules::line_rules, now, file.get(), &why))
        return verify_with_openssl(app_folder, archive_fd, file->check, reason_out);
    char text[kSignatureReasonCapacity];
    format_signature_reason(why, text, sizeof text);
    reason_out = text;
    return false;
}
