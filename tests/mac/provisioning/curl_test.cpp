#include "mac/curl.h"

#include "../unit/temp_tree.h"
#include "loopback_http.h"
#include "mac/files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

using Args = std::vector<std::string>;

ProxyChoice through(const std::string& proxy) {
    ProxyChoice choice;
    choice.proxy = proxy;
    return choice;
}

TEST(Curl, ArgumentVectors) {
    const std::string https = "https://api.adoptium.net/v3/info/available_releases";
    const std::string loop = "http://127.0.0.1:8080/v3/x";
    const Args first = {"-q",    "-g",
                        "-fsSL", "--retry",
                        "3",     "--retry-max-time",
                        "60",    "--connect-timeout",
                        "30",    "--speed-limit",
                        "1024",  "--speed-time",
                        "60"};
    const Args https_only = {"--proto", "=https", "--proto-redir", "=https"};
    const Args no_redirect = {"--max-redirs", "0"};
    const Args capped = {"--max-filesize", "4194303"};
    const Args none;
    struct Case {
        std::string url;
        bool into_file;
        ProxyChoice proxy;
        const Args& rule;
        const Args& cap;
        Args tail;
    };
    const Case cases[] = {
        {https, false, ProxyChoice(), https_only, capped, {https}},
        {https, true, ProxyChoice(), https_only, none, {https}},
        {https, false, through("http://p:1"), https_only, capped, {"--proxy", "http://p:1", https}},
        {https,
         true,
         through("socks5h://s:2"),
         https_only,
         none,
         {"--proxy", "socks5h://s:2", https}},
        // Loopback goes direct, even past a proxy chosen or named by a variable.
        {loop, false, ProxyChoice(), no_redirect, capped, {"--noproxy", "*", loop}},
        {loop, true, through("http://p:1"), no_redirect, none, {"--noproxy", "*", loop}},
    };
    for (const Case& c : cases) {
        Args args;
        ASSERT_TRUE(curl_arguments(c.url, c.into_file, c.proxy, args)) << c.url;
        Args expected = first;
        for (const Args* part : {&c.rule, &c.cap, &c.tail})
            expected.insert(expected.end(), part->begin(), part->end());
        EXPECT_EQ(args, expected) << c.url << " into_file=" << c.into_file;
    }
}

TEST(Curl, WhichUrlsMayBeFetched) {
    const struct {
        const char* url;
        FetchRule rule;
    } cases[] = {
        {"https://api.adoptium.net/v3/", FetchRule::https},
        {"https://github.com/a/b@c/d?e@f#g@h", FetchRule::https}, // '@' after the host
        {"http://127.0.0.1", FetchRule::loopback},
        {"http://127.0.0.1:8080/v3/", FetchRule::loopback},
        {"http://localhost", FetchRule::loopback},
        {"http://localhost:80/path", FetchRule::loopback},
        {"http://localhost:/path", FetchRule::loopback},
        {"http://localhost/v3/", FetchRule::loopback},
        {"http://localhost?x@evil", FetchRule::loopback},
        {"http://127.0.0.1#frag@evil", FetchRule::loopback},
        {"http://localhost/files/a@b.tar.gz", FetchRule::loopback},
        // User info: curl connects to the host after the '@'.
        {"http://localhost:@evil/", FetchRule::user_info},
        {"http://127.0.0.1:x@evil/", FetchRule::user_info},
        {"http://localhost@evil/", FetchRule::user_info},
        {"http://localhost:80@127.0.0.2:80/", FetchRule::user_info},
        {"http://user:secret@localhost/", FetchRule::user_info},
        {"http://@localhost/", FetchRule::user_info},
        {"https://user:secret@api.adoptium.net/v3/", FetchRule::user_info},
        {"https://api.adoptium.net@evil.example/", FetchRule::user_info},
        {"http://localhost\\@evil/", FetchRule::user_info},
        // Any other host, or one that only begins like a loopback name.
        {"HTTPS://api.adoptium.net/v3/", FetchRule::refused},
        {"http://api.adoptium.net/v3/", FetchRule::refused},
        {"http://localhost.example.com/", FetchRule::refused},
        {"http://127.0.0.10/", FetchRule::refused},
        {"http://127.0.0.1.example/", FetchRule::refused},
        {"http://LOCALHOST/", FetchRule::refused},
        {"http://localhost\\.evil/", FetchRule::refused},
        {"http://localhost:8080x/", FetchRule::refused},
        {"http://localhost:80:81/", FetchRule::refused},
        {"http://localhost:123456/", FetchRule::refused},
        {"http://[::1]/", FetchRule::refused},
        {"http://[::1]:80/", FetchRule::refused},
        {"http://[localhost]/", FetchRule::refused},
        {"http://[127.0.0.1/", FetchRule::refused},
        {"http:///localhost/", FetchRule::refused},
        {"http:/localhost/", FetchRule::refused},
        {"ftp://127.0.0.1/", FetchRule::refused},
        {"file:///etc/passwd", FetchRule::refused},
        {"", FetchRule::refused},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fetch_rule(c.url), c.rule) << c.url;
        Args args;
        bool fetchable = c.rule == FetchRule::https || c.rule == FetchRule::loopback;
        EXPECT_EQ(curl_arguments(c.url, false, ProxyChoice(), args), fetchable) << c.url;
        if (fetchable) continue;
        std::string out;
        EXPECT_FALSE(curl_fetch(c.url, -1, out)) << c.url;
    }
}

TEST(Curl, FetchesFromTheLoopbackHost) {
    LoopbackHttp server;
    server.answer("/text", 200, std::string("caf\xc3\xa9 \xff") + std::string(100000, 'z'));
    std::string bytes;
    ASSERT_TRUE(curl_fetch(server.url("/text"), -1, bytes));
    EXPECT_EQ(bytes.size(), 100007u);
    std::string text;
    ASSERT_TRUE(fetch_text(server.url("/text"), text));
    EXPECT_EQ(text.substr(0, 9), "caf\xc3\xa9 \xef\xbf\xbd");

    TempTree tree;
    std::string path = tree.path("Java.download");
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    std::string out = "left alone";
    ASSERT_TRUE(curl_fetch(server.url("/text"), fd, out));
    EXPECT_EQ(out, "");
    close(fd);
    std::string written;
    ASSERT_TRUE(read_whole_file(path, written));
    EXPECT_EQ(written.size(), 100007u);

    // An HTTP error status is a failure (-f).
    server.answer("/gone", 404, "not found");
    EXPECT_FALSE(curl_fetch(server.url("/gone"), -1, bytes));
    EXPECT_FALSE(fetch_text(server.url("/gone"), text));
}

// Answers into memory are capped as the Windows client caps them; a file
// download is not.
TEST(Curl, MemoryAnswersAreCapped) {
    LoopbackHttp server;
    server.answer("/most", 200, std::string(4194303, 'm'));
    server.answer("/over", 200, std::string(4194304, 'o'));
    std::string bytes;
    ASSERT_TRUE(curl_fetch(server.url("/most"), -1, bytes));
    EXPECT_EQ(bytes.size(), 4194303u);
    EXPECT_FALSE(curl_fetch(server.url("/over"), -1, bytes));

    TempTree tree;
    std::string path = tree.path("Java.download");
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    EXPECT_TRUE(curl_fetch(server.url("/over"), fd, bytes));
    struct stat st;
    ASSERT_EQ(fstat(fd, &st), 0);
    EXPECT_EQ(st.st_size, 4194304);
    close(fd);
}

} // namespace
