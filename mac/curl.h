// Every fetch of the own-Java provisioning is one run of the system's curl:
// HTTPS only, except plain HTTP to the loopback host, with the proxy of the
// system's network settings.
#pragma once

#include "mac/proxy.h"

#include <string>
#include <vector>

constexpr const char* kCurlProgram = "/usr/bin/curl";

// curl's arguments for the URL, or false when the URL may not be fetched.
// output_path may be null (the answer goes to standard output).
bool curl_arguments(const std::string& url, const std::string* output_path,
                    const ProxyChoice& proxy, std::vector<std::string>& args_out);

// Runs curl; true with its standard output when it exited with 0.
bool curl_fetch(const std::string& url, const std::string* output_path, std::string& out);
bool curl_fetch(const ProxyProvider& provider, const std::string& url,
                const std::string* output_path, std::string& out);

// curl_fetch into memory, as text with invalid UTF-8 replaced.
bool fetch_text(const std::string& url, std::string& text_out);
