// The decoder once more, compiled with -mbmi2 (common/CMakeLists.txt) for
// the x86-64 processors that have BMI2: a whole file rather than a target
// attribute on the loop, because GCC then lays the loop out as well as in a
// -mbmi2 build and a few percent faster than it does under the attribute.
#include "common/inflate_paths.h"

#if CPU_FEATURES_X86
#ifndef __BMI2__
#error "inflate_bmi2.cpp must be compiled with -mbmi2"
#endif

#include "common/inflate_decoder.h"

int inflate_raw_bmi2(const uint8_t* in, size_t in_nbytes, uint8_t* out, size_t out_nbytes_avail,
                     size_t* out_nbytes_ret) {
    return inflate_decode(in, in_nbytes, out, out_nbytes_avail, out_nbytes_ret);
}
#endif
