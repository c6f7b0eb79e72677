/*
 * Builds indented JSON text in one string, with two spaces per level and CRLF line ends. Values
 * and names pass through BeforeValue, which places commas and line breaks using a stack with one
 * count per open object or array. The caller must pair each begin with its end and follow each
 * name with one value, as nothing here checks this.
 */
#include "Tamsel/JsonTextWriter.h"

#include "Tamsel/TextEncoding.h"

#include <charconv>

namespace Velmora::Tamsel {

void JsonTextWriter::NewLine(std::size_t level) {
    out_ += "\r\n";
    out_.append(level * 2, ' ');
}

void JsonTextWriter::BeforeValue() {
    // The name was already counted, so its value stays on the same line without a comma; two
    // properties count as 2, not 4.
    if (afterName_) {
        afterName_ = false;
        return;
    }
    // With nothing open this is the outermost value, which needs no comma or line break.
    if (counts_.empty()) return;
    if (counts_.back()++ > 0) out_ += ',';
    NewLine(counts_.size());
}

void JsonTextWriter::BeginObject() {
    BeforeValue();
    out_ += '{';
    counts_.push_back(0);
}

void JsonTextWriter::BeginArray() {
    BeforeValue();
    out_ += '[';
    counts_.push_back(0);
}

void JsonTextWriter::End(char close) {
    const bool empty = counts_.back() == 0;
    // The level is removed before the line break, so the bracket lines up with its parent's
    // content. An empty container closes directly, as {} or [].
    counts_.pop_back();
    if (!empty) NewLine(counts_.size());
    out_ += close;
}

void JsonTextWriter::EndObject() { End('}'); }
void JsonTextWriter::EndArray() { End(']'); }

void JsonTextWriter::PropertyName(std::string_view name) {
    BeforeValue();
    AppendQuoted(out_, name);
    out_ += ": ";
    afterName_ = true;
}

void JsonTextWriter::Null() {
    BeforeValue();
    out_ += "null";
}

void JsonTextWriter::Bool(bool value) {
    BeforeValue();
    out_ += value ? "true" : "false";
}

void JsonTextWriter::Int(std::int64_t value) {
    BeforeValue();
    // The longest 64-bit value, the signed minimum, takes 20 characters.
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, value);
    out_.append(buf, r.ptr);
}

void JsonTextWriter::UInt(std::uint64_t value) {
    BeforeValue();
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, value);
    out_.append(buf, r.ptr);
}

void JsonTextWriter::String(std::string_view value) {
    BeforeValue();
    AppendQuoted(out_, value);
}

void JsonTextWriter::AppendQuoted(std::string& out, std::string_view value) {
    static constexpr char Hex[] = "0123456789abcdef";
    auto unicodeEscape = [&](unsigned long cp) {
        out += "\\u";
        for (int shift = 12; shift >= 0; shift -= 4) out += Hex[(cp >> shift) & 0xF];
    };
    out += '"';
    for (std::size_t i = 0; i < value.size();) {
        std::size_t len = 0;
        const long cp = TextEncoding::DecodeOne(value, i, len);
        switch (cp) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\f': out += "\\f"; break;
        case '\r': out += "\\r"; break;
        // These Unicode line breaks are escaped although JSON allows them unescaped in a string.
        case 0x85:
        case 0x2028:
        case 0x2029: unicodeEscape(static_cast<unsigned long>(cp)); break;
        default:
            if (cp < 0) {
                // A byte that is not UTF-8 (from a file name) is kept, so the name still
                // names the file when it is read back.
                out.push_back(value[i]);
            } else if (cp < 0x20) {
                unicodeEscape(static_cast<unsigned long>(cp));
            } else {
                // Other characters, non-ASCII ones included, keep their original bytes.
                out.append(value, i, len);
            }
        }
        i += len;
    }
    out += '"';
}

} // namespace Velmora::Tamsel
