// The one key whose signatures the launcher accepts, as a PEM public key for
// openssl. The delivered program links mac/trusted_key.cpp (Adoptium's key);
// only the tests' own builds link another definition.
#pragma once

#include <cstddef>

struct TrustedKey {
    const char* pem;
    size_t pem_nbytes;
};

extern const TrustedKey trusted_signing_key;
