// How much free disk space an own-Java installation needs, in whole
// megabytes, before the download and before the unpacking. Both launchers
// check the same figures.
#pragma once
#include <stdint.h>

// Megabytes kept free beyond what a need is computed from.
constexpr uint64_t DISK_SPACE_MARGIN_MB = 16;

// The archive and its unpacked content take about 13/4 of the archive's size:
// a JRE archive unpacks to about two and a quarter times its size.
constexpr uint64_t DOWNLOAD_SPACE_FACTOR_QUARTERS = 13;

// The megabytes needed before the download of an archive of `size` bytes
// (decimal digits): room for the archive, its unpacked content and the margin.
uint64_t download_space_need_mb(const char* size);

// The megabytes needed before unpacking content of `unpacked_nbytes`.
uint64_t unpacked_space_need_mb(uint64_t unpacked_nbytes);
