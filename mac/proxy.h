// Which proxy curl is to use for a URL: the user's proxy variables first, then
// the system's network settings, setup scripts included.
#pragma once

#include "mac/proxy_entry.h"

#include <optional>
#include <string>

struct ProxyChoice {
    std::string note;                 // for the log; empty when unremarkable
    std::optional<std::string> proxy; // "<scheme>://<host>:<port>"; absent: no --proxy
};

// Where the system's proxy lists come from. Each call gives false when the
// system gives no list.
struct ProxyProvider {
    bool (*system_proxies)(const std::string& url, ProxyList& list_out);
    bool (*setup_script_proxies)(const std::string& script, const std::string& url,
                                 ProxyList& list_out);
};

// The provider of this system's network settings.
ProxyProvider system_proxy_provider();

// The decision for the URL with this system's settings. Never fails. A
// loopback URL is fetched directly, and nothing is asked for it.
ProxyChoice select_proxy(const std::string& url);
ProxyChoice select_proxy(const ProxyProvider& provider, const std::string& url);

// Walks one list. allow_setup_script is false for a list that a setup script
// gave, so that scripts are never chained.
ProxyChoice choose_from_proxy_list(const ProxyProvider& provider, const ProxyList& list,
                                   const std::string& url, bool allow_setup_script);

// The script behind a setup-script URL, fetched without a proxy; nothing for
// other schemes, failures and empty answers.
std::optional<std::string> fetch_setup_script(const std::string& script_url);
