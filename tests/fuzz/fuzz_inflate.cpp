// Differential fuzzer: inflate_raw against the bit-at-a-time decoder (same
// result code, same bytes) and against zlib's raw inflate (same success and
// bytes; zlib also refuses incomplete single-code sets of codes longer than
// one bit, which inflate_raw accepts).
#include "common/inflate.h"
#include "../common/inflate_oracle.h"

#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

[[noreturn]] void fail(const char* what, int ours, int theirs) {
    std::fprintf(stderr, "difference: %s (inflate_raw %d, other %d)\n", what, ours, theirs);
    std::abort();
}

// 0 success, 1 data error, 2 out of room or input.
int zlib_inflate(const uint8_t* in, size_t n, uint8_t* out, size_t cap, size_t* produced,
                 bool* incomplete_set) {
    z_stream z;
    std::memset(&z, 0, sizeof z);
    if (inflateInit2(&z, -15) != Z_OK) std::abort();
    z.next_in = const_cast<Bytef*>(in);
    z.avail_in = uInt(n);
    z.next_out = out;
    z.avail_out = uInt(cap);
    int r = inflate(&z, Z_FINISH);
    *produced = cap - z.avail_out;
    *incomplete_set = r == Z_DATA_ERROR && z.msg &&
                      (!std::strcmp(z.msg, "invalid literal/lengths set") ||
                       !std::strcmp(z.msg, "invalid distances set"));
    inflateEnd(&z);
    if (r == Z_STREAM_END) return 0;
    if (r == Z_DATA_ERROR) return 1;
    return 2;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    // The first two bytes choose the output capacity.
    size_t cap = data[0] | size_t(data[1]) << 8;
    data += 2;
    size -= 2;
    // Exactly the capacity, so that the sanitizer sees any write past it.
    std::unique_ptr<uint8_t[]> ours(new uint8_t[cap]), theirs(new uint8_t[cap]),
        z(new uint8_t[cap]);
    size_t n_ours = 0, n_theirs = 0, n_z = 0;
    int r_ours = inflate_raw(data, size, ours.get(), cap, &n_ours);
    int r_theirs = oracle::inflate(data, size, theirs.get(), cap, &n_theirs);
    if (r_ours != r_theirs) fail("result code", r_ours, r_theirs);
    if (n_ours != n_theirs) fail("bytes produced", int(n_ours), int(n_theirs));
    if (n_ours && std::memcmp(ours.get(), theirs.get(), n_ours) != 0)
        fail("output bytes", r_ours, r_theirs);

    bool incomplete_set = false;
    int r_z = zlib_inflate(data, size, z.get(), cap, &n_z, &incomplete_set);
    if (r_z == 0) {
        if (r_ours != 0) fail("zlib accepts what inflate_raw refuses", r_ours, r_z);
        if (n_z != n_ours || (n_z && std::memcmp(z.get(), ours.get(), n_z) != 0))
            fail("bytes differ from zlib", int(n_ours), int(n_z));
    } else if (r_ours == 0 && !incomplete_set) {
        fail("inflate_raw accepts what zlib refuses", r_ours, r_z);
    }
    return 0;
}
