// qeltcp's JSON writer, which is hand-written because the texts it carries
// (lines of /etc/services, other programs' output) may hold any byte: each
// control character escaped, C1 controls too, valid UTF-8 kept as it is,
// and every byte that is not part of valid UTF-8 taken as the Latin-1
// character of its value, so that no text is refused and none is lost.
#include <gtest/gtest.h>

#include <string>

#include "case_names.h"
#include "json_writer.h"

namespace {

using qeltest::cases::operator<<;

struct Escape {
    const char* title;
    std::string text;
    std::string json;
};

const Escape kEscapes[] = {
    {"plain text", "qelcdb1 50001/tcp", "\"qelcdb1 50001/tcp\""},
    {"the empty text", "", "\"\""},
    {"a quote and a backslash", "say \"a\\b\"", R"("say \"a\\b\"")"},
    {"newline and tab", "a\nb\tc", R"("a\nb\tc")"},
    {"other control characters", "\x01\x1b[2J\r\x1f", R"("\u0001\u001b[2J\u000d\u001f")"},
    {"a NUL byte", std::string("a\0b", 3), R"("a\u0000b")"},
    {"DEL", "\x7f", R"("\u007f")"},
    {"UTF-8 of two, three and four bytes", "\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80",
     "\"\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80\""},
    {"a C1 control in UTF-8", "a\xc2\x85z\xc2\x9b", R"("a\u0085z\u009b")"},
    {"the first character after the C1 controls", "\xc2\xa0", "\"\xc2\xa0\""},
    {"Latin-1 bytes", "caf\xe9 \xfc", R"("caf\u00e9 \u00fc")"},
    {"a C1 control as a Latin-1 byte", "\x9b", R"("\u009b")"},
    {"an overlong form", "\xc0\xaf", R"("\u00c0\u00af")"},
    {"a sequence cut short at the end", "\xe2\x82", R"("\u00e2\u0082")"},
    {"a sequence cut short by ASCII", "\xe2\x82x", R"("\u00e2\u0082x")"},
    {"a surrogate", "\xed\xa0\x80", R"("\u00ed\u00a0\u0080")"},
    {"above U+10FFFF", "\xf4\x90\x80\x80", R"("\u00f4\u0090\u0080\u0080")"},
    {"a lone continuation byte", "\x80", R"("\u0080")"},
};

class JsonEscapeTest : public testing::TestWithParam<Escape> {};

TEST_P(JsonEscapeTest, WritesTheTextAsAJsonString) { EXPECT_EQ(qeltcp::jsonString(GetParam().text), GetParam().json); }

INSTANTIATE_TEST_SUITE_P(, JsonEscapeTest, testing::ValuesIn(kEscapes), qeltest::ByTitle());

// Every byte value, alone: the output is ASCII or valid UTF-8, printable
// but for none, whatever came in.
TEST(JsonWriterTest, EveryByteComesOutPrintable) {
    for (int byte = 0; byte < 256; ++byte) {
        const std::string json = qeltcp::jsonString(std::string(1, static_cast<char>(byte)));
        for (char c : json) {
            const auto u = static_cast<unsigned char>(c);
            EXPECT_TRUE(u >= 0x20 && u != 0x7f) << "byte " << byte << " gave " << json;
        }
    }
}

TEST(JsonWriterTest, PutsCommasBetweenMembersAndElementsOnly) {
    qeltcp::JsonWriter json;
    json.beginObject().key("a").beginArray().number(1).boolean(true).null().string("x").endArray();
    json.key("b").beginObject().endObject().key("c").number(-2).endObject();
    EXPECT_EQ(json.text(), R"({"a":[1,true,null,"x"],"b":{},"c":-2})");
}

}  // namespace
