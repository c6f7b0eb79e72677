#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Velmora::Tamsel {

// Writes the indented JSON text of the stored files: two spaces per level, CR LF line
// breaks, each property and array element on its own line, "name": value, empty arrays as
// [] and no line break after the last closing bracket.
class JsonTextWriter {
public:
    void BeginObject();
    void EndObject();
    void BeginArray();
    void EndArray();
    void PropertyName(std::string_view name);

    void Null();
    void Bool(bool value);
    void Int(std::int64_t value);
    void UInt(std::uint64_t value);
    // UTF-8 text; bytes that are not UTF-8 (parts of a file name) are written unchanged.
    void String(std::string_view value);

    std::string Take() { return std::move(out_); }

    // The quoted, escaped form of a text: \" and \\, the short escapes \b \t \n \f \r, and
    // \u00xx for the other control characters and for U+0085, U+2028, U+2029.
    static void AppendQuoted(std::string& out, std::string_view value);

private:
    void BeforeValue();
    void NewLine(std::size_t level);
    void End(char close);

    std::string out_;
    std::vector<std::size_t> counts_; // elements written so far, per open container
    bool afterName_ = false;
};

} // namespace Velmora::Tamsel
