#include "mac/trusted_key.h"

#include "common/adoptium_key.h"

const TrustedKey trusted_signing_key = {kAdoptiumKeyPem, kAdoptiumKeyPemNbytes};
