// The two ways crc32_update computes, each callable on its own, so that tests
// and the benchmark can run both whatever CPU picks one.
#pragma once

#include <cstddef>
#include <cstdint>

// Carry-less multiplication is compiled for x86-64 only; elsewhere (the arm64
// macOS build) the tables do all the work.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define CRC32_HAS_CLMUL 1
#else
#define CRC32_HAS_CLMUL 0
#endif

// Slicing by sixteen: any CPU, any length.
uint32_t crc32_update_tables(uint32_t crc, const uint8_t* data, size_t nbytes);

#if CRC32_HAS_CLMUL
// Whether this CPU has PCLMULQDQ, asked once at start-up.
bool crc32_clmul_usable();

// Folding with PCLMULQDQ, the tables for the last bytes; any length, but only
// on a CPU where crc32_clmul_usable().
uint32_t crc32_update_clmul(uint32_t crc, const uint8_t* data, size_t nbytes);

// The folding multipliers, each x^k mod P in the reflected bit order (bit 31
// is x^0), for k as crc32.cpp explains: a 64-byte stride's low and high
// lane, then a 16-byte stride's.
constexpr size_t kCrc32FoldConstantCount = 4;
extern const uint32_t kCrc32FoldConstants[kCrc32FoldConstantCount];
#endif
