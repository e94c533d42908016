// The CRC-32 cases of the host tests, built by mingw and run under Wine, so
// that the folding is checked as the Windows programs compile it.
#include "../../common/crc32_test.cpp"
