// Adoptium's signing key, the only key whose signatures the launchers accept: RSA, 2048-bit
// modulus, public exponent 65537. Its OpenPGP version 4 fingerprint is kept as text for the
// messages and the own-Java marker, not computed at run time.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr char kAdoptiumKeyFingerprint[] = "3B04D753C9050D9A5D343F39843C48A565F8F04B";
constexpr uint32_t kAdoptiumKeyCreationTime = 1637072180; // 2021-11-16T14:16:20Z
constexpr uint8_t kAdoptiumKeyExponent[3] = {0x01, 0x00, 0x01};

// The modulus, most significant byte first (for the Windows key blob).
constexpr size_t kAdoptiumKeyModulusNbytes = 256;
extern const uint8_t kAdoptiumKeyModulus[kAdoptiumKeyModulusNbytes];

// The same key as a PEM SubjectPublicKeyInfo, line feeds included (for openssl on macOS);
// NUL-terminated after its kAdoptiumKeyPemNbytes bytes.
constexpr size_t kAdoptiumKeyPemNbytes = 451;
extern const char kAdoptiumKeyPem[kAdoptiumKeyPemNbytes + 1];
