// What an x86-64 processor offers beyond the baseline that the faster paths
// of crc32 and inflate need. Elsewhere (the arm64 macOS build) nothing is
// asked and only the portable paths are built.
#pragma once

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define CPU_FEATURES_X86 1
#else
#define CPU_FEATURES_X86 0
#endif

#if CPU_FEATURES_X86
bool cpu_has_pclmul(); // PCLMULQDQ, carry-less multiplication
bool cpu_has_bmi2();   // BMI2: shifts without flags, bzhi
#endif
