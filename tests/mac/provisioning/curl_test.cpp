#include "mac/curl.h"

#include "loopback_http.h"
#include "mac/files.h"

#include <gtest/gtest.h>

namespace {

using Args = std::vector<std::string>;

ProxyChoice through(const std::string& proxy) {
    ProxyChoice choice;
    choice.proxy = proxy;
    return choice;
}

TEST(Curl, ArgumentVectors) {
    const std::string out = "/app/Java.download";
    const std::string https = "https://api.adoptium.net/v3/info/available_releases";
    const std::string loop = "http://127.0.0.1:8080/v3/x";
    const Args https_base = {"-fsSL",  "--retry",       "3",     "--proto",
                             "=https", "--proto-redir", "=https"};
    const Args loop_base = {"-fsSL", "--retry", "3"};
    struct Case {
        std::string url;
        const std::string* output;
        ProxyChoice proxy;
        Args tail;
        const Args& base;
    };
    const Case cases[] = {
        {https, nullptr, ProxyChoice(), {https}, https_base},
        {https, &out, ProxyChoice(), {"-o", out, https}, https_base},
        {https, nullptr, through("http://p:1"), {"--proxy", "http://p:1", https}, https_base},
        {https,
         &out,
         through("socks5h://s:2"),
         {"-o", out, "--proxy", "socks5h://s:2", https},
         https_base},
        {loop, nullptr, ProxyChoice(), {loop}, loop_base},
        {loop, &out, through("http://p:1"), {"-o", out, "--proxy", "http://p:1", loop}, loop_base},
    };
    for (const Case& c : cases) {
        Args args;
        ASSERT_TRUE(curl_arguments(c.url, c.output, c.proxy, args)) << c.url;
        Args expected = c.base;
        expected.insert(expected.end(), c.tail.begin(), c.tail.end());
        EXPECT_EQ(args, expected) << c.url;
    }
}

TEST(Curl, WhichUrlsMayBeFetched) {
    const char* loopback[] = {"http://127.0.0.1",     "http://127.0.0.1:8080/v3/",
                              "http://localhost",     "http://localhost:80/path",
                              "http://localhost/v3/", "http://localhost?x",
                              "http://127.0.0.1#frag"};
    for (const char* url : loopback) {
        Args args;
        EXPECT_TRUE(curl_arguments(url, nullptr, ProxyChoice(), args)) << url;
        EXPECT_EQ(args, Args({"-fsSL", "--retry", "3", url})) << url;
    }
    const char* refused[] = {"HTTPS://api.adoptium.net/v3/",
                             "http://api.adoptium.net/v3/",
                             "http://localhost.example.com/",
                             "http://127.0.0.10/",
                             "http://127.0.0.1.example/",
                             "http://LOCALHOST/",
                             "ftp://127.0.0.1/",
                             "file:///etc/passwd",
                             ""};
    for (const char* url : refused) {
        Args args;
        EXPECT_FALSE(curl_arguments(url, nullptr, ProxyChoice(), args)) << url;
        std::string out;
        EXPECT_FALSE(curl_fetch(url, nullptr, out)) << url;
    }
}

TEST(Curl, FetchesFromTheLoopbackHost) {
    LoopbackHttp server;
    server.answer("/text", 200, std::string("caf\xc3\xa9 \xff") + std::string(100000, 'z'));
    std::string bytes;
    ASSERT_TRUE(curl_fetch(server.url("/text"), nullptr, bytes));
    EXPECT_EQ(bytes.size(), 100007u);
    std::string text;
    ASSERT_TRUE(fetch_text(server.url("/text"), text));
    EXPECT_EQ(text.substr(0, 9), "caf\xc3\xa9 \xef\xbf\xbd");

    char folder[] = "/tmp/mac_curl_XXXXXX";
    ASSERT_TRUE(mkdtemp(folder));
    std::string path = join_path(folder, "Java.download");
    std::string out = "left alone";
    ASSERT_TRUE(curl_fetch(server.url("/text"), &path, out));
    EXPECT_EQ(out, "");
    std::string written;
    ASSERT_TRUE(read_whole_file(path, written));
    EXPECT_EQ(written.size(), 100007u);

    // An HTTP error status is a failure (-f).
    server.answer("/gone", 404, "not found");
    EXPECT_FALSE(curl_fetch(server.url("/gone"), nullptr, bytes));
    EXPECT_FALSE(fetch_text(server.url("/gone"), text));
    unlink(path.c_str());
    rmdir(folder);
}

} // namespace
