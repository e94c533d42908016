// The check that a downloaded archive carries a detached OpenPGP signature by
// Adoptium's signing key, the only key the launcher trusts.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "provisioning/adoptium.h"

// Fetches the signature that `asset` names and verifies it over the archive.
// True when it was made by the built-in key (logged); otherwise the refusal
// has been reported, naming `product`.
bool verify_openpgp_signature(const uint8_t* archive, size_t archive_nbytes,
                              const ReleaseAsset& asset, const wchar_t* product);
