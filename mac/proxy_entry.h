// One proxy list as the system's network settings give it for a URL, already
// read out of its dictionaries, so that the choice over it needs no system call.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

enum class ProxyKind { none, socks, http, https, setup_script_url, setup_script_text, other };

struct ProxyEntry {
    ProxyKind kind = ProxyKind::other;
    std::string host; // empty when missing or not a string
    int64_t port = 0; // 0 when missing or not a number
    std::optional<std::string> setup_script_url;
    std::optional<std::string> setup_script_text;
};

struct ProxyList {
    bool is_array = true; // false: the system gave something that is not a list
    std::vector<ProxyEntry> entries;
};
