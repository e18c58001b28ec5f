#include "core/escaped_text.h"

#include <gtest/gtest.h>

#include <string>

namespace tower {
namespace {

// Bytes of a file shown in a message: nothing in them can break the line,
// move the cursor or reach the terminal as a control sequence.
TEST(EscapedText, ShowsInputBytesSafelyOnOneLine) {
    using namespace std::string_literals;
    const struct {
        std::string bytes;
        std::size_t shown;
        std::string text;
    } cases[] = {
        {"25\r096", 40, "25\\r096"},
        {"a\0b"s, 40, "a\\x00b"},
        {"tab\there\n", 40, "tab\\there\\n"},
        {"\x1b[2J", 40, "\\x1b[2J"},
        {"\x7f", 40, "\\x7f"},
        {"say \"hi\" \\", 40, "say \\\"hi\\\" \\\\"},
        {"Größe µm", 40, "Größe µm"},            // printable UTF-8 stays
        {"\xc2\x9b" "1m", 40, "\\xc2\\x9b1m"},   // a C1 control in UTF-8
        {"\xff\xfe", 40, "\\xff\\xfe"},          // not UTF-8
        {"\xe2\x82", 40, "\\xe2\\x82"},          // a character cut short
        {"\xed\xa0\x80", 40, "\\xed\\xa0\\x80"}, // a surrogate
        {std::string(50, '7'), 40, std::string(40, '7') + "..."},
        {"ab€", 4, "ab..."},  // never cut inside a character
        {"abcd", 4, "abcd"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EscapedText(c.bytes, c.shown), c.text) << c.text;
    }
    EXPECT_EQ(QuotedText("a\r"), "\"a\\r\"");
}

}  // namespace
}  // namespace tower
