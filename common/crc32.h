// CRC-32 as zip uses it (ISO-HDLC: reflected polynomial 0xEDB88320, initial
// value 0xFFFFFFFF, final complement).
#pragma once

#include <cstddef>
#include <cstdint>

// Continues a CRC over more bytes: start with crc = 0, feed the result back in.
uint32_t crc32_update(uint32_t crc, const uint8_t* data, size_t nbytes);

inline uint32_t crc32_of(const uint8_t* data, size_t nbytes) {
    return crc32_update(0, data, nbytes);
}
