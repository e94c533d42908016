#include "common/json_scan.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// One lookup in both forms. The Windows form runs with the given capacity; a null expectation
// means "not found".
struct JsonCase {
    const char* name;
    std::string text;
    std::string key;
    size_t capacity;
    const char* windows; // expected value, or nullptr
    const char* mac;     // expected value, or nullptr
};

const std::string kLongKey(62, 'k');

std::vector<JsonCase> cases() {
    return {
        {"string", R"({"link":"https://x/a.zip"})", "link", 2048, "https://x/a.zip",
         "https://x/a.zip"},
        {"number", R"({"most_recent_lts": 25,"x":1})", "most_recent_lts", 16, "25", "25"},
        {"quoted number", R"({"most_recent_lts":"25"})", "most_recent_lts", 16, "25", "25"},
        {"null", R"({"most_recent_lts":null})", "most_recent_lts", 16, nullptr, nullptr},
        {"true", R"({"a":true})", "a", 16, nullptr, nullptr},
        {"negative number", R"({"a":-5})", "a", 16, nullptr, nullptr},
        {"fraction gives its digits before the point", R"({"a":3.14})", "a", 16, "3", "3"},
        {"object", R"({"a":{"b":1}})", "a", 16, nullptr, nullptr},
        {"array", R"({"a":[1]})", "a", 16, nullptr, nullptr},
        {"empty string", R"({"a":""})", "a", 16, nullptr, nullptr},
        {"spaces and line breaks around the colon", "{\"link\" \r\n\t :\n \"u\"}", "link", 16, "u",
         "u"},
        {"vertical tab before the colon", "{\"link\"\v:\"u\"}", "link", 16, nullptr, "u"},
        {"form feed before the colon", "{\"link\"\f:\"u\"}", "link", 16, nullptr, "u"},
        {"unit separator before the colon", "{\"link\"\x1f:\"u\"}", "link", 16, nullptr, nullptr},
        {"vertical tab after the colon", "{\"link\":\v\"u\"}", "link", 16, nullptr, "u"},
        {"no-break space before the colon", "{\"link\"\xc2\xa0:\"u\"}", "link", 16, nullptr, "u"},
        {"ideographic space after the colon", "{\"link\":\xe3\x80\x80\"u\"}", "link", 16, nullptr,
         "u"},
        {"escaped quote ends the value", R"({"name":"a\"b.zip"})", "name", 16, "a\\", "a\\"},
        {"first occurrence inside a value, later one never tried", R"({"note":"link","link":"u"})",
         "link", 16, nullptr, nullptr},
        {"key as part of a longer key is not found", R"({"xlink":"u"})", "link", 16, nullptr,
         nullptr},
        {"key as the start of a longer key is not found", R"({"linkx":"u"})", "link", 16, nullptr,
         nullptr},
        {"a longer key starting with the key is passed over", R"({"linkx":"u","link":"v"})", "link",
         16, "v", "v"},
        {"checksum after checksum_link", R"({"checksum_link":"h","checksum":"abc"})", "checksum",
         16, "abc", "abc"},
        {"no colon", R"({"link" "u"})", "link", 16, nullptr, nullptr},
        {"missing key", R"({"a":"b"})", "link", 16, nullptr, nullptr},
        {"key at the end of the text", R"({"a":"b","link")", "link", 16, nullptr, nullptr},
        {"colon at the end of the text", R"({"link":  )", "link", 16, nullptr, nullptr},
        {"unterminated string runs to the end", R"({"link":"abc)", "link", 16, "abc", "abc"},
        {"digits run to the end", R"({"size":123)", "size", 16, "123", "123"},
        {"string cut to capacity", R"({"feature":"123456789"})", "feature", 4, "123", "123456789"},
        {"digits cut to capacity", R"({"size":123456789})", "size", 5, "1234", "123456789"},
        {"exactly capacity minus one", R"({"a":"1234"})", "a", 5, "1234", "1234"},
        {"capacity 1 leaves nothing", R"({"a":"1234"})", "a", 1, nullptr, "1234"},
        {"key of 61 bytes", "{\"" + kLongKey.substr(1) + "\":1}", kLongKey.substr(1), 16, "1", "1"},
        {"key of 62 bytes", "{\"" + kLongKey + "\":1}", kLongKey, 16, nullptr, "1"},
        {"a NUL byte ends the Windows text", std::string("{\"b\":\"\0\",\"a\":\"xy\"}", 17), "a",
         16, nullptr, "xy"},
    };
}

TEST(JsonScan, BothFormsFindTheValue) {
    for (const JsonCase& c : cases()) {
        SCOPED_TRACE(c.name);
        char value[2048];
        std::memset(value, 'Z', sizeof value);
        bool found =
            json_find_value(c.text.data(), c.text.size(), c.key.c_str(), value, c.capacity);
        EXPECT_EQ(found, c.windows != nullptr);
        // The output is terminated within its capacity whatever the outcome.
        EXPECT_LT(std::strlen(value), c.capacity);
        if (c.windows) {
            EXPECT_EQ(std::string(value), c.windows);
        }

        std::string mac = "left over";
        bool mac_found = json_find_value(c.text, c.key, &mac);
        EXPECT_EQ(mac_found, c.mac != nullptr);
        EXPECT_EQ(mac, c.mac ? c.mac : "");
    }
}

TEST(JsonScan, ZeroCapacityWritesNothing) {
    char value = 'Z';
    EXPECT_FALSE(json_find_value("{\"a\":1}", 7, "a", &value, 0));
    EXPECT_EQ(value, 'Z');
}

TEST(JsonScan, PackageObject) {
    struct {
        const char* name;
        std::string text;
        const char* object; // nullptr: none
    } table[] = {
        {"plain",
         R"({"binaries":[{"package":{"link":"l","checksum":"c"},"x":1}],"release_name":"r"})",
         R"("link":"l","checksum":"c")"},
        {"nested object ends it", R"({"package":{"a":1,"n":{"b":2},"link":"l"}})",
         R"("a":1,"n":{"b":2)"},
        {"empty object", R"({"package":{}})", ""},
        {"word without quotes", R"({package:{"a":1}})", nullptr},
        {"no opening brace", R"({"package":[1,2]})", nullptr},
        {"no closing brace", R"({"package":{"a":1)", nullptr},
        {"empty list", "[]", nullptr},
        {"brace before the word", R"({"x":{"a":1},"package":"p"})", nullptr},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.name);
        size_t offset = 99;
        size_t nbytes = 99;
        bool found = find_package_object(row.text, &offset, &nbytes);
        ASSERT_EQ(found, row.object != nullptr);
        if (found) {
            EXPECT_EQ(row.text.substr(offset, nbytes), row.object);
        }
    }
    // Keys after a nested object are outside the package object.
    std::string answer = R"({"package":{"n":{"b":2},"link":"l"}})";
    size_t offset, nbytes;
    ASSERT_TRUE(find_package_object(answer, &offset, &nbytes));
    std::string link;
    EXPECT_FALSE(json_find_value(std::string_view(answer).substr(offset, nbytes), "link", &link));
    EXPECT_TRUE(json_find_value(answer, "link", &link));
}

} // namespace
