#include "mac/curl.h"

#include "mac/text.h"
#include "mac/tool_runner.h"

namespace {

bool starts_with(const std::string& text, const char* prefix) {
    return text.compare(0, std::string(prefix).size(), prefix) == 0;
}

// The host must be the loopback name itself, not a longer name that begins
// with it.
bool is_loopback_http(const std::string& url) {
    for (const char* base : {"http://127.0.0.1", "http://localhost"}) {
        std::string prefix(base);
        if (!starts_with(url, base)) continue;
        if (url.size() == prefix.size()) return true;
        char next = url[prefix.size()];
        if (next == ':' || next == '/' || next == '?' || next == '#') return true;
    }
    return false;
}

} // namespace

bool curl_arguments(const std::string& url, const std::string* output_path,
                    const ProxyChoice& proxy, std::vector<std::string>& args_out) {
    if (starts_with(url, "https://"))
        args_out = {"-fsSL", "--retry", "3", "--proto", "=https", "--proto-redir", "=https"};
    else if (is_loopback_http(url))
        args_out = {"-fsSL", "--retry", "3"};
    else
        return false;
    if (output_path) {
        args_out.push_back("-o");
        args_out.push_back(*output_path);
    }
    if (proxy.proxy) {
        args_out.push_back("--proxy");
        args_out.push_back(*proxy.proxy);
    }
    args_out.push_back(url);
    return true;
}

bool curl_fetch(const std::string& url, const std::string* output_path, std::string& out) {
    return curl_fetch(system_proxy_provider(), url, output_path, out);
}

bool curl_fetch(const ProxyProvider& provider, const std::string& url,
                const std::string* output_path, std::string& out) {
    std::vector<std::string> args;
    // No proxy is chosen for a URL that is refused anyway: a setup script
    // would be fetched for nothing.
    if (!curl_arguments(url, output_path, ProxyChoice(), args)) return false;
    if (!curl_arguments(url, output_path, select_proxy(provider, url), args)) return false;
    ToolResult result = run_tool_capture(kCurlProgram, args);
    if (!tool_succeeded(result)) return false;
    out.swap(result.out);
    return true;
}

bool fetch_text(const std::string& url, std::string& text_out) {
    std::string bytes;
    if (!curl_fetch(url, nullptr, bytes)) return false;
    text_out = to_valid_utf8(bytes);
    return true;
}
