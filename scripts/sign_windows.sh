#!/bin/sh
# Signs the two Windows programs of dist/ with an Authenticode signature
# (SHA-256) into dist/signed/, timestamped by an RFC 3161 server when one is
# named:
#
#   sh scripts/sign_windows.sh --pfx FILE --password-file FILE [--timestamp URL]
#                              [--dist FOLDER]
#
# --pfx is the code-signing certificate with its private key (PKCS #12),
# --password-file holds its password on the first line, --dist the folder of
# the programs (dist/ by default). The password reaches osslsigncode as a file
# (-readpass), never on a command line, which every user can read in the
# process list. The programs in dist/ stay as the build made them, the
# reproducible bytes that SHA256SUMS names; a signed program without its
# signature (osslsigncode remove-signature) is those bytes again.
set -eu

fail() {
    echo "sign_windows: $*" >&2
    exit 1
}

usage() {
    echo "usage: sh scripts/sign_windows.sh --pfx FILE --password-file FILE [--timestamp URL]" \
        "[--dist FOLDER]" >&2
    exit 2
}

pfx=
password_file=
timestamp=
dist="$(dirname "$0")/../dist"
while [ $# -gt 0 ]; do
    [ $# -ge 2 ] || usage
    case "$1" in
    --pfx) pfx=$2 ;;
    --password-file) password_file=$2 ;;
    --timestamp) timestamp=$2 ;;
    --dist) dist=$2 ;;
    *) usage ;;
    esac
    shift 2
done
[ -n "$pfx" ] && [ -n "$password_file" ] || usage

command -v osslsigncode >/dev/null ||
    fail "osslsigncode is missing: install it (apt-get install osslsigncode, or sh scripts/deps.sh)"
command -v openssl >/dev/null || fail "openssl is missing: install it (apt-get install openssl)"
[ -f "$pfx" ] && [ -r "$pfx" ] || fail "can't read the certificate file $pfx"
[ -f "$password_file" ] && [ -r "$password_file" ] ||
    fail "can't read the password file $password_file"
if [ -n "$(find "$password_file" -perm /077 2>/dev/null)" ]; then
    echo "sign_windows: warning: other users may read $password_file (chmod 600 it)" >&2
fi
case "$timestamp" in
"" | http://* | https://*) ;;
*) fail "not a timestamp server address: $timestamp" ;;
esac

programs="service_launcher.exe gui_launcher.exe"
for program in $programs; do
    [ -f "$dist/$program" ] || fail "$dist/$program is missing: build it with sh scripts/build.sh"
done

signed="$dist/signed"
mkdir -p "$signed"
# Each program is signed and checked beside its final place and then renamed
# into it, so that dist/signed never holds a half-written program.
work=$(mktemp -d "$signed/.signing.XXXXXX")
trap 'rm -rf "$work"' EXIT
trap 'exit 1' INT TERM

for program in $programs; do
    case "$program" in
    service_launcher.exe) description="MavroMFT launcher" ;;
    gui_launcher.exe) description="MavroTest launcher" ;;
    esac
    set -- sign -pkcs12 "$pfx" -readpass "$password_file" -h sha256 -n "$description"
    [ -z "$timestamp" ] || set -- "$@" -ts "$timestamp"
    osslsigncode "$@" -in "$dist/$program" -out "$work/$program" >"$work/log" 2>&1 ||
        fail "osslsigncode could not sign $program: $(cat "$work/log")"

    # The check: the signature covers the program's bytes and was made by the
    # certificate it carries. Whether Windows trusts that certificate is the
    # certificate authority's part, and not checked here.
    rm -f "$work/signature.pem" # osslsigncode writes no file that is there
    osslsigncode extract-signature -pem -in "$work/$program" -out "$work/signature.pem" \
        >"$work/log" 2>&1 || fail "$program carries no signature: $(cat "$work/log")"
    openssl pkcs7 -print_certs -in "$work/signature.pem" -out "$work/chain.pem" ||
        fail "the signature of $program names no certificate"
    osslsigncode verify -in "$work/$program" -CAfile "$work/chain.pem" >"$work/log" 2>&1 ||
        fail "the signature of $program does not verify: $(cat "$work/log")"
    if [ -n "$timestamp" ] && ! grep -q "^Timestamp Server Signature verification: ok" "$work/log" &&
        ! grep -q "Timestamp time:" "$work/log"; then
        fail "$program carries no timestamp from $timestamp"
    fi
    mv -f "$work/$program" "$signed/$program"
    echo "signed $signed/$program"
done
(cd "$signed" && sha256sum $programs >SHA256SUMS)
