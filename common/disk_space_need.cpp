#include "common/disk_space_need.h"

uint64_t download_space_need_mb(const char* size) {
    // Unsigned decimal; a size too large to multiply stays at the largest
    // that can be, so that the need never wraps round to a small one.
    const uint64_t limit = UINT64_MAX / DOWNLOAD_SPACE_FACTOR_QUARTERS;
    uint64_t bytes = 0;
    for (const char* digit = size; *digit >= '0' && *digit <= '9'; digit++) {
        unsigned value = (unsigned)(*digit - '0');
        bytes = bytes > (limit - value) / 10 ? limit : bytes * 10 + value;
    }
    return bytes * DOWNLOAD_SPACE_FACTOR_QUARTERS / (4 * 1048576) + DISK_SPACE_MARGIN_MB;
}

uint64_t unpacked_space_need_mb(uint64_t unpacked_nbytes) {
    return unpacked_nbytes / 1048576 + DISK_SPACE_MARGIN_MB;
}
