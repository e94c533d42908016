// Runs one provisioning operation of the macOS launcher, so that scenario
// tests can drive it inside their test bed:
//
//   fetch <url> [<output path>]                curl_fetch; prints the answer
//   fetch-via <host> <port> <url> [<output>]   the same, with system settings
//                                              that name this HTTP proxy
//   install <app> <0|1>                        install_own_java, interactive or not
//
// fetch exits with 0 on success and 1 on failure.
#include "mac/curl.h"
#include "mac/file_writes.h"
#include "mac/install.h"
#include "mac/proxy.h"
#include "mac/tool_runner.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

std::string proxy_host;
int64_t proxy_port = 0;

bool settings_with_proxy(const std::string&, ProxyList& list_out) {
    ProxyEntry entry;
    entry.kind = ProxyKind::http;
    entry.host = proxy_host;
    entry.port = proxy_port;
    list_out.entries = {entry};
    return true;
}

bool no_script(const std::string&, const std::string&, ProxyList&) {
    return false;
}

int fetch(const ProxyProvider& provider, int argc, char** argv) {
    std::string out;
    int fd = argc == 2 ? create_fresh_file(argv[1], 0666) : -1;
    if (argc == 2 && fd < 0) return 1;
    bool fetched = curl_fetch(provider, argv[0], fd, out);
    if (fd >= 0) close(fd);
    if (!fetched) return 1;
    fwrite(out.data(), 1, out.size(), stdout);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    ignore_sigpipe();
    std::string command = argc > 1 ? argv[1] : "";
    if (command == "fetch" && (argc == 3 || argc == 4))
        return fetch(system_proxy_provider(), argc - 2, argv + 2);
    if (command == "fetch-via" && (argc == 5 || argc == 6)) {
        proxy_host = argv[2];
        proxy_port = atoll(argv[3]);
        return fetch(ProxyProvider{settings_with_proxy, no_script}, argc - 4, argv + 4);
    }
    if (command == "install" && argc == 4) {
        install_own_java(argv[2], argv[2], std::string(argv[3]) == "1");
        return 0;
    }
    fprintf(stderr, "usage: see the comment at the top of provisioning_probe.cpp\n");
    return 2;
}
