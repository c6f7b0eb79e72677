#include "Tamsel/JsonTextWriter.h"

#include <gtest/gtest.h>

namespace Velmora::Tests {
namespace {

TEST(JsonTextWriterTest, EscapesExactlyTheRequiredCharacters) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"plain", "plain"},
        {"quote \" and reverse solidus \\", "quote \\\" and reverse solidus \\\\"},
        {"\b\t\n\f\r", "\\b\\t\\n\\f\\r"},
        {std::string("\0\x01\x0b\x1f", 4), "\\u0000\\u0001\\u000b\\u001f"},
        {"\xC2\x85|\xE2\x80\xA8|\xE2\x80\xA9", "\\u0085|\\u2028|\\u2029"},
        // Left as they are: DEL, other C1 controls, other non-ASCII, HTML-ish characters, slash.
        {"\x7f|\xC2\x86|é|€|\xF0\x9F\x98\x80|<>&'/", "\x7f|\xC2\x86|é|€|\xF0\x9F\x98\x80|<>&'/"},
        // Bytes that are not UTF-8 (a lone byte, a cut sequence, an encoded surrogate) are
        // file-name bytes and stay as they are.
        {"a\xFF\xFEz|\xE2\x82|\xED\xA0\x80", "a\xFF\xFEz|\xE2\x82|\xED\xA0\x80"},
    };
    for (const auto& [input, escaped] : cases) {
        std::string out;
        Tamsel::JsonTextWriter::AppendQuoted(out, input);
        EXPECT_EQ(out, "\"" + escaped + "\"") << input;
    }
}

} // namespace
} // namespace Velmora::Tests
