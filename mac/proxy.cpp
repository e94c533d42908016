#include "mac/proxy.h"

#include "mac/curl.h"
#include "mac/platform.h"
#include "mac/text.h"
#include "mac/tool_runner.h"

#include <cstdlib>

namespace {

constexpr const char* kSettingsScriptName = "the settings";

bool usable_host_character(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '-' || c == ':' || c == '[' || c == ']';
}

// The proxy URL of a SOCKS, HTTP or HTTPS entry; false when its host or port
// cannot be used.
bool proxy_url(const ProxyEntry& entry, std::string& url_out) {
    if (entry.host.empty()) return false;
    for (char c : entry.host)
        if (!usable_host_character(c)) return false;
    if (entry.port < 1 || entry.port > 65535) return false;
    std::string host = entry.host;
    if (host.find(':') != std::string::npos && host[0] != '[')
        host = format_message("[{}]", {host});
    const char* scheme = entry.kind == ProxyKind::socks ? "socks5h" : "http";
    url_out = format_message("{}://{}:{}", {scheme, host, std::to_string(entry.port)});
    return true;
}

ProxyChoice evaluate_setup_script(const ProxyProvider& provider,
                                  const std::optional<std::string>& script, const std::string& name,
                                  const std::string& url) {
    ProxyChoice choice;
    if (!script) {
        choice.note = format_message("the proxy setup script {} of macOS' network settings could "
                                     "not be fetched; straight out",
                                     {name});
        return choice;
    }
    ProxyList answer;
    if (!provider.setup_script_proxies(*script, url, answer)) {
        choice.note = format_message(
            "the proxy setup script {} of macOS' network settings did not run; straight out",
            {name});
        return choice;
    }
    ProxyChoice inner = choose_from_proxy_list(provider, answer, url, false);
    if (!inner.proxy) return inner;
    inner.note = format_message("{} (named by its setup script {})", {inner.note, name});
    return inner;
}

} // namespace

ProxyChoice select_proxy(const std::string& url) {
    return select_proxy(system_proxy_provider(), url);
}

ProxyChoice select_proxy(const ProxyProvider& provider, const std::string& url) {
    // The loopback host is fetched directly, whatever the settings name.
    if (fetch_rule(url) == FetchRule::loopback) return ProxyChoice();
    // curl follows these variables itself.
    for (const char* name : {"https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"}) {
        const char* value = getenv(name);
        if (value && value[0] != '\0') return ProxyChoice();
    }
    ProxyList list;
    if (!provider.system_proxies(url, list)) return ProxyChoice();
    return choose_from_proxy_list(provider, list, url, true);
}

ProxyChoice choose_from_proxy_list(const ProxyProvider& provider, const ProxyList& list,
                                   const std::string& url, bool allow_setup_script) {
    if (!list.is_array) return ProxyChoice();
    for (const ProxyEntry& entry : list.entries) {
        switch (entry.kind) {
        case ProxyKind::none:
            return ProxyChoice();
        case ProxyKind::socks:
        case ProxyKind::http:
        case ProxyKind::https: {
            std::string proxy;
            if (!proxy_url(entry, proxy)) break;
            ProxyChoice choice;
            choice.note =
                format_message("through the proxy {} of macOS' network settings", {proxy});
            choice.proxy = proxy;
            return choice;
        }
        case ProxyKind::setup_script_url:
            if (!allow_setup_script || !entry.setup_script_url) break;
            return evaluate_setup_script(provider, fetch_setup_script(*entry.setup_script_url),
                                         *entry.setup_script_url, url);
        case ProxyKind::setup_script_text:
            if (!allow_setup_script) break;
            return evaluate_setup_script(provider, entry.setup_script_text, kSettingsScriptName,
                                         url);
        case ProxyKind::other:
            break;
        }
    }
    return ProxyChoice();
}

std::optional<std::string> fetch_setup_script(const std::string& script_url) {
    std::string lower = script_url;
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    bool fetchable = false;
    for (const char* scheme : {"http://", "https://", "file://"})
        fetchable = fetchable || lower.compare(0, std::string(scheme).size(), scheme) == 0;
    if (!fetchable) return std::nullopt;
    ToolResult result =
        run_tool_capture("/usr/bin/curl", {"-fsSL", "--noproxy", "*", "--max-time", "20",
                                           "--max-filesize", "1048576", script_url});
    if (!tool_succeeded(result) || result.out.empty()) return std::nullopt;
    return to_valid_utf8(result.out);
}

ProxyProvider system_proxy_provider() {
    return ProxyProvider{platform_system_proxies, platform_setup_script_proxies};
}
