#include "common/inflate.h"

#include "common/inflate_decoder.h"
#include "common/inflate_paths.h"

int inflate_raw_portable(const uint8_t* in, size_t in_nbytes, uint8_t* out, size_t out_nbytes_avail,
                         size_t* out_nbytes_ret) {
    return inflate_decode(in, in_nbytes, out, out_nbytes_avail, out_nbytes_ret);
}

int inflate_raw(const uint8_t* in, size_t in_nbytes, uint8_t* out, size_t out_nbytes_avail,
                size_t* out_nbytes_ret) {
#if CPU_FEATURES_X86
    if (cpu_has_bmi2())
        return inflate_raw_bmi2(in, in_nbytes, out, out_nbytes_avail, out_nbytes_ret);
#endif
    return inflate_decode(in, in_nbytes, out, out_nbytes_avail, out_nbytes_ret);
}
