#!/bin/sh
# How the test keys here were made, for the test builds of both launchers.
# They are created in 2020 so that tests can sign with a faked date in the
# past (expired signatures). The test builds trust the key "trusted" in place
# of Adoptium's: the Windows one embeds its modulus (test_key.cpp), the macOS
# one its public part as openssl reads it (trusted.pem).
set -e
cd "$(dirname "$0")"
home=$(mktemp -d)
export GNUPGHOME="$home"
for who in trusted other; do
    gpg --batch --faked-system-time '20200101T000000!' --passphrase '' \
        --quick-gen-key "Launcher test $who <$who@test.invalid>" rsa2048 sign never
    gpg --armor --export-secret-keys "$who@test.invalid" > "$who.sec.asc"
done
gpg --export trusted@test.invalid > "$home/trusted.gpg"
python3 - "$home/trusted.gpg" <<'PY' | clang-format --assume-filename=test_key.cpp > test_key.cpp
import sys
data = open(sys.argv[1], "rb").read()
# The first packet is the public key (new or old format header, version 4, RSA).
tag_byte = data[0]
if tag_byte & 0x40:
    length, start = (data[1], 2) if data[1] < 192 else (((data[1] - 192) << 8) + data[2] + 192, 3)
else:
    start = {0: 2, 1: 3, 2: 5}[tag_byte & 3]
body = data[start:]
assert body[0] == 4 and body[5] == 1, "not a version 4 RSA key"
bits = (body[6] << 8) | body[7]
modulus = body[8 : 8 + (bits + 7) // 8].rjust(256, b"\0")
print("// The test build's trusted key: the modulus of tests/keys/trusted.sec.asc (see")
print("// make_keys.sh). Linked in place of Adoptium's key; never delivered.")
print('#include "common/adoptium_key.h"')
print()
print("const uint8_t kAdoptiumKeyModulus[kAdoptiumKeyModulusNbytes] = {")
for i in range(0, 256, 12):
    print("    " + " ".join("0x%02x," % b for b in modulus[i : i + 12]))
print("};")
PY
# The "!" exports the primary key itself, which has no authentication use.
fingerprint=$(gpg --with-colons --list-keys trusted@test.invalid | awk -F: '/^fpr/ { print $10; exit }')
gpg --export-ssh-key "$fingerprint!" > "$home/trusted.pub"
ssh-keygen -f "$home/trusted.pub" -e -m PKCS8 > trusted.pem
rm -rf "$home"
