// Every fetch of the own-Java provisioning is one run of the system's curl:
// HTTPS only, except plain HTTP to the loopback host, with the proxy of the
// system's network settings.
#pragma once

#include "mac/proxy.h"

#include <string>
#include <vector>

constexpr const char* kCurlProgram = "/usr/bin/curl";

// The most that an answer fetched into memory may hold: what the Windows
// client's buffer takes beside its terminator.
constexpr const char* kCurlMemoryMaxNbytes = "4194303";

// No fetch waits forever: a connection must be made within this many
// seconds, and a transfer slower than kCurlStallNbytesPerSec for
// kCurlStallSecs ends. Retries of a failed connection stay within that time,
// so that a stalled transfer is not started again.
constexpr const char* kCurlConnectTimeoutSecs = "30";
constexpr const char* kCurlStallNbytesPerSec = "1024";
constexpr const char* kCurlStallSecs = "60";
// curl's exit code for a time limit that ran out.
constexpr int kCurlTimedOut = 28;

enum class FetchRule {
    https,     // any HTTPS address
    loopback,  // plain HTTP to 127.0.0.1 or localhost
    user_info, // refused: a user name or password before the host
    refused,   // refused: any other address
};

// Which rule the URL falls under, with the host read as curl reads it.
FetchRule fetch_rule(const std::string& url);

// curl's arguments for the URL, or false when the URL may not be fetched.
// into_file: the answer goes to curl's standard output, which is a file.
// A loopback URL takes no proxy: the choice is passed over for it.
bool curl_arguments(const std::string& url, bool into_file, const ProxyChoice& proxy,
                    std::vector<std::string>& args_out);

// Runs curl; true with its standard output when it exited with 0. With an
// output descriptor (not -1) curl writes the answer into it instead.
// A failed run leaves curl's exit code and first line of its standard error in
// `*cause_out` when given (empty for an address that is refused); a time limit
// that ran out is named first.
bool curl_fetch(const std::string& url, int output_fd, std::string& out,
                std::string* cause_out = nullptr);
bool curl_fetch(const ProxyProvider& provider, const std::string& url, int output_fd,
                std::string& out, std::string* cause_out = nullptr);

// curl_fetch into memory, as text with invalid UTF-8 replaced.
bool fetch_text(const std::string& url, std::string& text_out);
