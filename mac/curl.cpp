#include "mac/curl.h"

#include "mac/text.h"
#include "mac/tool_runner.h"

namespace {

bool starts_with(const std::string& text, const char* prefix) {
    return text.compare(0, std::string(prefix).size(), prefix) == 0;
}

// The authority of an address as curl splits it: from after "scheme://" to
// the first '/', '?' or '#'. Whatever stands before an '@' in it is user
// info, and curl connects to what follows.
struct Authority {
    bool has_user_info = false;
    std::string host;    // an IPv6 address keeps its brackets
    bool port_ok = true; // no port, or ':' and at most five decimal digits
};

Authority read_authority(const std::string& url, size_t start) {
    size_t end = url.find_first_of("/?#", start);
    std::string text = url.substr(start, end == std::string::npos ? end : end - start);
    Authority authority;
    if (text.find('@') != std::string::npos) {
        authority.has_user_info = true;
        return authority;
    }
    size_t host_end = text.find(':');
    if (!text.empty() && text[0] == '[') {
        size_t bracket = text.find(']');
        host_end = bracket == std::string::npos ? text.size() : bracket + 1;
    }
    if (host_end == std::string::npos) host_end = text.size();
    authority.host = text.substr(0, host_end);
    std::string port = text.substr(host_end);
    if (!port.empty()) {
        authority.port_ok = port[0] == ':' && port.size() <= 6;
        for (size_t i = 1; i < port.size(); ++i)
            if (port[i] < '0' || port[i] > '9') authority.port_ok = false;
    }
    return authority;
}

} // namespace

FetchRule fetch_rule(const std::string& url) {
    bool https = starts_with(url, "https://");
    if (!https && !starts_with(url, "http://")) return FetchRule::refused;
    Authority authority = read_authority(url, https ? 8 : 7);
    if (authority.has_user_info) return FetchRule::user_info;
    if (https) return FetchRule::https;
    // The host must be the loopback name itself; a longer name, another
    // spelling or a stray character in it is some other host.
    bool loopback = authority.host == "127.0.0.1" || authority.host == "localhost";
    return loopback && authority.port_ok ? FetchRule::loopback : FetchRule::refused;
}

bool curl_arguments(const std::string& url, bool into_file, const ProxyChoice& proxy,
                    std::vector<std::string>& args_out) {
    FetchRule rule = fetch_rule(url);
    if (rule != FetchRule::https && rule != FetchRule::loopback) return false;
    // -q must come first to keep curl from reading a .curlrc; -g keeps
    // brackets and braces of an address from being taken as patterns.
    args_out = {"-q",
                "-g",
                "-fsSL",
                "--retry",
                "3",
                "--retry-max-time",
                kCurlStallSecs,
                "--connect-timeout",
                kCurlConnectTimeoutSecs,
                "--speed-limit",
                kCurlStallNbytesPerSec,
                "--speed-time",
                kCurlStallSecs};
    if (rule == FetchRule::https) {
        args_out.insert(args_out.end(), {"--proto", "=https", "--proto-redir", "=https"});
    } else {
        // curl cannot hold a redirect to a host, so a loopback server that
        // redirects fails the fetch rather than send curl elsewhere.
        args_out.insert(args_out.end(), {"--max-redirs", "0"});
    }
    if (!into_file) args_out.insert(args_out.end(), {"--max-filesize", kCurlMemoryMaxNbytes});
    if (rule == FetchRule::loopback) {
        // A proxy, from the settings or from curl's own reading of the proxy
        // variables, would carry a loopback fetch to another machine.
        args_out.insert(args_out.end(), {"--noproxy", "*"});
    } else if (proxy.proxy) {
        args_out.push_back("--proxy");
        args_out.push_back(*proxy.proxy);
    }
    args_out.push_back(url);
    return true;
}

bool curl_fetch(const std::string& url, int output_fd, std::string& out, std::string* cause_out) {
    return curl_fetch(system_proxy_provider(), url, output_fd, out, cause_out);
}

bool curl_fetch(const ProxyProvider& provider, const std::string& url, int output_fd,
                std::string& out, std::string* cause_out) {
    if (cause_out) cause_out->clear();
    std::vector<std::string> args;
    bool into_file = output_fd >= 0;
    // No proxy is chosen for a URL that is refused anyway, nor for a loopback
    // one that takes none: a setup script would be fetched for nothing.
    if (!curl_arguments(url, into_file, ProxyChoice(), args)) return false;
    if (fetch_rule(url) == FetchRule::https &&
        !curl_arguments(url, into_file, select_proxy(provider, url), args))
        return false;
    ToolStreams streams;
    streams.output_fd = output_fd;
    ToolResult result = run_tool_capture(kCurlProgram, args, streams);
    if (!tool_succeeded(result)) {
        if (cause_out) {
            *cause_out = tool_failure_cause("curl", result);
            if (tool_exit_code(result) == kCurlTimedOut)
                *cause_out = format_message(
                    "no connection within {} seconds, or less than {} "
                    "bytes a second for {} seconds: {}",
                    {kCurlConnectTimeoutSecs, kCurlStallNbytesPerSec, kCurlStallSecs, *cause_out});
        }
        return false;
    }
    out.swap(result.out);
    return true;
}

bool fetch_text(const std::string& url, std::string& text_out) {
    std::string bytes;
    if (!curl_fetch(url, -1, bytes)) return false;
    text_out = to_valid_utf8(bytes);
    return true;
}
