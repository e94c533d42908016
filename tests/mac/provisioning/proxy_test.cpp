#include "mac/proxy.h"

#include "loopback_http.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

namespace {

// The provider that tests set up: a system list, and the answer of a setup
// script by its text.
ProxyList fake_system_list;
bool fake_has_settings = true;
std::function<bool(const std::string&, ProxyList&)> fake_script_answer;
std::vector<std::string> evaluated_scripts;

std::vector<std::string> asked_urls;

bool fake_system(const std::string& url, ProxyList& out) {
    asked_urls.push_back(url);
    out = fake_system_list;
    return fake_has_settings;
}

bool fake_script(const std::string& script, const std::string&, ProxyList& out) {
    evaluated_scripts.push_back(script);
    return fake_script_answer && fake_script_answer(script, out);
}

const ProxyProvider fake_provider{fake_system, fake_script};

ProxyEntry entry(ProxyKind kind, const std::string& host = "", int64_t port = 0) {
    ProxyEntry e;
    e.kind = kind;
    e.host = host;
    e.port = port;
    return e;
}

ProxyEntry script_url(const std::string& url) {
    ProxyEntry e = entry(ProxyKind::setup_script_url);
    e.setup_script_url = url;
    return e;
}

ProxyEntry script_text(const std::string& text) {
    ProxyEntry e = entry(ProxyKind::setup_script_text);
    e.setup_script_text = text;
    return e;
}

ProxyList list_of(std::vector<ProxyEntry> entries) {
    ProxyList list;
    list.entries = std::move(entries);
    return list;
}

const char* kTarget = "https://api.adoptium.net/v3/info/available_releases";

class Proxy : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const char* name : {"https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
            unsetenv(name);
        fake_system_list = ProxyList();
        fake_has_settings = true;
        fake_script_answer = nullptr;
        evaluated_scripts.clear();
        asked_urls.clear();
    }
    ProxyChoice choose(const ProxyList& list, bool allow = true) {
        return choose_from_proxy_list(fake_provider, list, kTarget, allow);
    }
};

TEST_F(Proxy, EntriesOfTheList) {
    struct Case {
        const char* what;
        ProxyList list;
        const char* proxy; // nullptr: none
    };
    ProxyList not_an_array = list_of({entry(ProxyKind::http, "10.0.0.1", 3128)});
    not_an_array.is_array = false;
    const Case cases[] = {
        {"empty list", list_of({}), nullptr},
        {"not an array", not_an_array, nullptr},
        {"direct first ends the walk",
         list_of({entry(ProxyKind::none), entry(ProxyKind::http, "10.0.0.1", 3128)}), nullptr},
        {"http", list_of({entry(ProxyKind::http, "proxy.example", 8080)}),
         "http://proxy.example:8080"},
        {"https entries use http too", list_of({entry(ProxyKind::https, "p", 443)}),
         "http://p:443"},
        {"socks as socks5h", list_of({entry(ProxyKind::socks, "s.example", 1080)}),
         "socks5h://s.example:1080"},
        {"underscore host passed over",
         list_of(
             {entry(ProxyKind::http, "bad_host", 3128), entry(ProxyKind::http, "10.0.0.1", 3128)}),
         "http://10.0.0.1:3128"},
        {"blank and non-ASCII hosts passed over",
         list_of({entry(ProxyKind::http, "a b", 1), entry(ProxyKind::http, "pr\xc3\xb6xy", 1),
                  entry(ProxyKind::http, "", 1), entry(ProxyKind::http, "ok", 1)}),
         "http://ok:1"},
        {"ports outside 1..65535 passed over",
         list_of({entry(ProxyKind::http, "a", 0), entry(ProxyKind::http, "b", -8080),
                  entry(ProxyKind::http, "c", 65536), entry(ProxyKind::http, "d", 65535)}),
         "http://d:65535"},
        {"IPv6 bracketed", list_of({entry(ProxyKind::https, "fe80::1", 8080)}),
         "http://[fe80::1]:8080"},
        {"IPv6 already bracketed", list_of({entry(ProxyKind::http, "[fe80::1]", 8080)}),
         "http://[fe80::1]:8080"},
        {"other kinds passed over",
         list_of({entry(ProxyKind::other, "x", 1), entry(ProxyKind::http, "y", 2)}), "http://y:2"},
        {"setup script without URL passed over",
         list_of({entry(ProxyKind::setup_script_url), entry(ProxyKind::http, "y", 2)}),
         "http://y:2"},
    };
    for (const Case& c : cases) {
        ProxyChoice choice = choose(c.list);
        if (!c.proxy) {
            EXPECT_FALSE(choice.proxy) << c.what;
            EXPECT_EQ(choice.note, "") << c.what;
        } else {
            ASSERT_TRUE(choice.proxy) << c.what;
            EXPECT_EQ(*choice.proxy, c.proxy) << c.what;
            EXPECT_EQ(choice.note,
                      std::string("through the proxy ") + c.proxy + " of macOS' network settings")
                << c.what;
        }
    }
}

TEST_F(Proxy, EnvironmentComesFirst) {
    fake_system_list = list_of({entry(ProxyKind::http, "10.0.0.1", 3128)});
    for (const char* name : {"https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"}) {
        setenv(name, "http://elsewhere:1", 1);
        ProxyChoice choice = select_proxy(fake_provider, kTarget);
        EXPECT_FALSE(choice.proxy) << name;
        EXPECT_EQ(choice.note, "") << name;
        unsetenv(name);
    }
    // Empty variables are ignored: the system's settings decide.
    setenv("https_proxy", "", 1);
    setenv("ALL_PROXY", "", 1);
    ProxyChoice choice = select_proxy(fake_provider, kTarget);
    ASSERT_TRUE(choice.proxy);
    EXPECT_EQ(*choice.proxy, "http://10.0.0.1:3128");

    fake_has_settings = false;
    EXPECT_FALSE(select_proxy(fake_provider, kTarget).proxy);
}

// A loopback fetch goes direct: neither the settings nor their setup script
// are asked, so no script is fetched for it.
TEST_F(Proxy, LoopbackIsNeverProxied) {
    fake_system_list = list_of({script_text("function FindProxyForURL(u, h) {}")});
    fake_script_answer = [](const std::string&, ProxyList& out) {
        out = list_of({entry(ProxyKind::http, "10.0.0.1", 3128)});
        return true;
    };
    ASSERT_TRUE(select_proxy(fake_provider, kTarget).proxy);
    asked_urls.clear();
    evaluated_scripts.clear();
    for (const char* url : {"http://127.0.0.1:8080/v3/info/available_releases",
                            "http://localhost/files/a.tar.gz", "http://localhost"}) {
        ProxyChoice choice = select_proxy(fake_provider, url);
        EXPECT_FALSE(choice.proxy) << url;
        EXPECT_EQ(choice.note, "") << url;
    }
    EXPECT_EQ(asked_urls, std::vector<std::string>());
    EXPECT_EQ(evaluated_scripts, std::vector<std::string>());
    // A name that only begins like the loopback host is asked for as usual.
    select_proxy(fake_provider, "http://localhost.example/");
    EXPECT_EQ(asked_urls, std::vector<std::string>{"http://localhost.example/"});
}

TEST_F(Proxy, SetupScriptAsText) {
    fake_script_answer = [](const std::string& script, ProxyList& out) {
        if (script == "fails") return false;
        if (script == "proxy") out = list_of({entry(ProxyKind::http, "10.1.1.1", 8080)});
        if (script == "direct")
            out = list_of({entry(ProxyKind::none), entry(ProxyKind::http, "n", 1)});
        // A script that names a script: never followed.
        if (script == "chain")
            out = list_of({script_text("proxy"), script_url("http://127.0.0.1:9/x.pac"),
                           entry(ProxyKind::socks, "s", 1080)});
        return true;
    };
    ProxyChoice named = choose(list_of({script_text("proxy")}));
    ASSERT_TRUE(named.proxy);
    EXPECT_EQ(*named.proxy, "http://10.1.1.1:8080");
    EXPECT_EQ(named.note, "through the proxy http://10.1.1.1:8080 of macOS' network settings "
                          "(named by its setup script the settings)");

    ProxyChoice direct = choose(list_of({script_text("direct")}));
    EXPECT_FALSE(direct.proxy);
    EXPECT_EQ(direct.note, "");

    ProxyChoice chained = choose(list_of({script_text("chain")}));
    ASSERT_TRUE(chained.proxy);
    EXPECT_EQ(*chained.proxy, "socks5h://s:1080");
    EXPECT_EQ(evaluated_scripts, std::vector<std::string>({"proxy", "direct", "chain"}));

    ProxyChoice failed = choose(list_of({script_text("fails"), entry(ProxyKind::http, "h", 1)}));
    EXPECT_FALSE(failed.proxy);
    EXPECT_EQ(failed.note, "the proxy setup script the settings of macOS' network settings did "
                           "not run; straight out");

    ProxyChoice missing = choose(list_of({entry(ProxyKind::setup_script_text)}));
    EXPECT_FALSE(missing.proxy);
    EXPECT_EQ(missing.note, "the proxy setup script the settings of macOS' network settings "
                            "could not be fetched; straight out");

    // Inside a script's answer, script entries are passed over.
    ProxyChoice inner =
        choose(list_of({script_text("proxy"), entry(ProxyKind::http, "h", 1)}), false);
    ASSERT_TRUE(inner.proxy);
    EXPECT_EQ(*inner.proxy, "http://h:1");
}

TEST_F(Proxy, SetupScriptByUrl) {
    LoopbackHttp server;
    server.answer("/proxy.pac", 200, "function FindProxyForURL(u, h) { return \"PROXY p:1\"; }");
    server.answer("/empty.pac", 200, "");
    server.answer("/big.pac", 200, std::string(1048577, 'x'));
    server.answer("/limit.pac", 200, std::string(1048576, 'y'));
    fake_script_answer = [](const std::string& script, ProxyList& out) {
        if (script.find("PROXY p:1") != std::string::npos)
            out = list_of({entry(ProxyKind::http, "p", 1)});
        return true;
    };

    std::string url = server.url("/proxy.pac");
    ProxyChoice fetched = choose(list_of({script_url(url)}));
    ASSERT_TRUE(fetched.proxy);
    EXPECT_EQ(*fetched.proxy, "http://p:1");
    EXPECT_EQ(fetched.note, "through the proxy http://p:1 of macOS' network settings (named by "
                            "its setup script " +
                                url + ")");

    // The scheme is compared in lower case; curl gets the URL as written.
    std::string shouting = "HTTP" + url.substr(4);
    ProxyChoice capitals = choose(list_of({script_url(shouting)}));
    ASSERT_TRUE(capitals.proxy);
    EXPECT_NE(capitals.note.find(shouting), std::string::npos);
    EXPECT_EQ(server.requests("/proxy.pac"), 2);

    // 1 MiB is allowed, a byte more is not.
    EXPECT_EQ(fetch_setup_script(server.url("/limit.pac")).value_or("").size(), 1048576u);
    EXPECT_FALSE(fetch_setup_script(server.url("/big.pac")));
    EXPECT_FALSE(fetch_setup_script(server.url("/empty.pac")));

    const std::string unfetchable[] = {server.url("/missing.pac"), server.url("/big.pac"),
                                       server.url("/empty.pac"), "ftp://127.0.0.1/x.pac",
                                       "pac.example/proxy.pac"};
    for (const std::string& bad : unfetchable) {
        evaluated_scripts.clear();
        ProxyChoice choice = choose(list_of({script_url(bad), entry(ProxyKind::http, "never", 1)}));
        EXPECT_FALSE(choice.proxy) << bad;
        EXPECT_EQ(choice.note, "the proxy setup script " + bad +
                                   " of macOS' network settings could not be fetched; straight out")
            << bad;
        EXPECT_TRUE(evaluated_scripts.empty()) << bad;
    }

    // A script behind a file URL is read by curl too.
    char pattern[] = "/tmp/mac_pac_XXXXXX";
    int fd = mkstemp(pattern);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, "PROXY p:1", 9), 9);
    close(fd);
    EXPECT_EQ(fetch_setup_script(std::string("file://") + pattern).value_or(""), "PROXY p:1");
    unlink(pattern);
}

TEST_F(Proxy, LinuxNamesNoSystemProxies) {
    ProxyList list;
    EXPECT_FALSE(system_proxy_provider().system_proxies(kTarget, list));
    EXPECT_FALSE(system_proxy_provider().setup_script_proxies("x", kTarget, list));
    EXPECT_FALSE(select_proxy(kTarget).proxy);
}

} // namespace
