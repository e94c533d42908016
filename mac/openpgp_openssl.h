// The detached signature of a downloaded archive: read by the shared packet
// reader, its RSA step done by the system's openssl with the trusted key.
#pragma once

#include <cstdint>
#include <string>

constexpr const char* kOpensslProgram = "/usr/bin/openssl";

// True when the signature bytes are a valid signature of the archive (the
// whole file open at archive_fd, read from its start) by the trusted key at
// time now (seconds since 1970, UTC). Otherwise false with the reason for the
// log. Uses Java.verify.pem and Java.verify.sig in the app folder, which are
// gone again when it returns.
bool verify_signature_with_openssl(const std::string& app_folder, int archive_fd,
                                   const std::string& signature, uint64_t now,
                                   std::string& reason_out);
