// Both armor forms on any file: no out-of-bounds access, a packet within its room, and a file
// without armor passed on as it stands.
#include "common/armor.h"

#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static std::vector<uint8_t> packet(kSignaturePacketMaxBytes);
    for (ArmorRules rules : {ArmorRules::byte_search, ArmorRules::line_rules}) {
        size_t packet_nbytes = 0;
        SignatureReason reason;
        bool done =
            unwrap_signature_file(data, size, rules, packet.data(), &packet_nbytes, &reason);
        if (done != (reason.refusal == SignatureRefusal::none)) std::abort();
        if (!done) {
            if (packet_nbytes != 0) std::abort();
            if (reason.refusal == SignatureRefusal::not_a_signature &&
                rules == ArmorRules::line_rules)
                std::abort();
            continue;
        }
        if (packet_nbytes > kSignaturePacketMaxBytes) std::abort();
        bool armored = size >= 5 && std::memcmp(data, "-----", 5) == 0;
        if (!armored && (packet_nbytes != size || (size && std::memcmp(packet.data(), data, size))))
            std::abort();
        // Six bits per input byte at most.
        if (armored && packet_nbytes > size * 6 / 8) std::abort();
    }
    return 0;
}
