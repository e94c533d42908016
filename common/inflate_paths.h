// The two builds of the decoder behind inflate_raw, each callable on its own,
// so that tests and the benchmark can run both whatever CPU picks one.
#pragma once

#include "common/cpu_features.h"

#include <cstddef>
#include <cstdint>

// Any CPU: the portable build.
int inflate_raw_portable(const uint8_t* in, size_t in_nbytes, uint8_t* out, size_t out_nbytes_avail,
                         size_t* out_nbytes_ret);

#if CPU_FEATURES_X86
// The same code compiled for BMI2 (its shifts leave the source and the flags
// alone, and bzhi takes the low bits), only on a CPU where cpu_has_bmi2().
int inflate_raw_bmi2(const uint8_t* in, size_t in_nbytes, uint8_t* out, size_t out_nbytes_avail,
                     size_t* out_nbytes_ret);
#endif
