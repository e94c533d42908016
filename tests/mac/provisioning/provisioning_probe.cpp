// Runs one provisioning operation of the macOS launcher, so that scenario
// tests can drive it inside their mount namespace:
//
//   fetch <url> [<output path>]     curl_fetch; prints the answer, exit 0 or 1
//   proxy <url>                     select_proxy; prints the note and the proxy
//   verify <app> <archive> <sig>    verify_signature_with_openssl; prints the reason
//   install <app> <0|1>             install_own_java, interactive or not
//   swap <app> <launcher path>      apply_staged_java, then count_swap_start
#include "mac/curl.h"
#include "mac/files.h"
#include "mac/install.h"
#include "mac/openpgp_openssl.h"
#include "mac/proxy.h"
#include "mac/swap.h"
#include "mac/tool_runner.h"

#include <cstdio>
#include <ctime>
#include <string>

int main(int argc, char** argv) {
    ignore_sigpipe();
    std::string command = argc > 1 ? argv[1] : "";
    if (command == "fetch" && (argc == 3 || argc == 4)) {
        std::string out;
        std::string path = argc == 4 ? argv[3] : "";
        if (!curl_fetch(argv[2], argc == 4 ? &path : nullptr, out)) return 1;
        fwrite(out.data(), 1, out.size(), stdout);
        return 0;
    }
    if (command == "proxy" && argc == 3) {
        ProxyChoice choice = select_proxy(argv[2]);
        printf("note=%s\nproxy=%s\n", choice.note.c_str(),
               choice.proxy ? choice.proxy->c_str() : "");
        return 0;
    }
    if (command == "verify" && argc == 5) {
        std::string signature;
        if (!read_whole_file(argv[4], signature)) return 2;
        std::string reason;
        bool good = verify_signature_with_openssl(argv[2], argv[3], signature,
                                                  static_cast<uint64_t>(time(nullptr)), reason);
        printf("%s\n", good ? "good" : reason.c_str());
        return good ? 0 : 1;
    }
    if (command == "install" && argc == 4) {
        install_own_java(argv[2], std::string(argv[3]) == "1");
        return 0;
    }
    if (command == "swap" && argc == 4) {
        apply_staged_java(argv[2], argv[3]);
        count_swap_start(argv[2]);
        return 0;
    }
    fprintf(stderr, "usage: see the comment at the top of provisioning_probe.cpp\n");
    return 2;
}
