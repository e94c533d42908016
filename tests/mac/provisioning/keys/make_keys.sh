#!/bin/sh
# How the test keys here were made. They are created in 2020 so that tests
# can sign with a faked date in the past (expired signatures). trusted.pem is
# the public part of the trusted key as openssl reads it; the launcher's test
# build embeds it in place of Adoptium's key.
set -e
cd "$(dirname "$0")"
home=$(mktemp -d)
export GNUPGHOME="$home"
for who in trusted other; do
    gpg --batch --faked-system-time '20200101T000000!' --passphrase '' \
        --quick-gen-key "Launcher test $who <$who@test.invalid>" rsa2048 sign never
    gpg --armor --export-secret-keys "$who@test.invalid" > "$who.sec.asc"
done
gpg --export-ssh-key 'trusted@test.invalid!' > "$home/trusted.ssh"
ssh-keygen -f "$home/trusted.ssh" -e -m PKCS8 > trusted.pem
rm -rf "$home"
