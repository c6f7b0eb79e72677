/*
 * Turns a filter text into a tree of conditions and tests files against that tree. Parser works by
 * recursive descent: ParseOr calls ParseAnd, which calls ParseUnary, so the depth of the calls
 * sets the precedence, and an opening parenthesis starts again at ParseOr. The parsing methods
 * share the cursor pos_ and move it past what they accept. Evaluate later walks the finished tree
 * for each item, without looking at the text again.
 */
#include "Platform/Storage/QueryFilter.h"

#include <cctype>
#include <charconv>
#include <stdexcept>
#include <vector>

namespace Velmora::Platform::Storage {

// One condition or connective. And and Or hold exactly two children and Not holds one, which
// Evaluate relies on when it indexes them; the other kinds are leaves. Nodes are filled in while
// being built and then handed on as pointers to const, so copies of a filter can share a tree.
struct QueryFilter::Node {
    enum class Kind { And, Or, Not, Size, AnyName, FolderDirect, FolderBelow } kind;
    std::vector<std::shared_ptr<const Node>> children;
    enum class Op { Greater, GreaterOrEqual, Less, LessOrEqual, Equal } op = Op::Equal;
    // Read for Size nodes only, together with op; folder is read for the two folder kinds only.
    std::uint64_t number = 0;
    // Stored without trailing separators, so Evaluate has to trim just the item's side.
    std::string folder;
};

namespace {

using Node = QueryFilter::Node;
using NodePtr = std::shared_ptr<const Node>;

bool EqualsIgnoreCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
    }
    return true;
}

// Folder paths compared without trailing separators ("/" stays "/").
std::string TrimSeparators(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

// The view version lets Evaluate trim an item's path without allocating; the result points into
// the caller's text.
std::string_view TrimSeparators(std::string_view path) {
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    return path;
}

// Reads one text from front to back. It keeps a reference to the text, which must therefore
// outlive the parser.
class Parser {
public:
    explicit Parser(const std::string& text) : s_(text) {}

    NodePtr ParseAll() {
        NodePtr root = ParseOr();
        SkipSpace();
        // ParseOr stops at a parenthesis it did not open, so "System.Size:5)" arrives here with
        // ")" left over and is rejected.
        if (pos_ != s_.size()) Fail("unexpected text");
        return root;
    }

private:
    [[noreturn]] void Fail(const std::string& what) const {
        // pos_ counts from 0 and the message from 1. Some callers move pos_ back first, so that
        // the message points at the start of the faulty part.
        throw std::invalid_argument("Cannot read the query filter \"" + s_ + "\": " + what + " at position " +
                                    std::to_string(pos_ + 1) + ".");
    }
    void SkipSpace() {
        while (pos_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[pos_]))) ++pos_;
    }
    // The end of a word. Without this test, a word such as "ORDER" would be taken for the keyword
    // OR.
    static bool IsBoundary(char c) { return std::isspace(static_cast<unsigned char>(c)) || c == '(' || c == ')'; }
    // The keyword at the position (followed by space, a parenthesis or the end), not consumed.
    bool AtKeyword(const char* word) {
        SkipSpace();
        std::size_t n = std::char_traits<char>::length(word);
        // Keywords are matched in upper case only, whereas property names ignore case.
        if (s_.compare(pos_, n, word) != 0) return false;
        return pos_ + n == s_.size() || IsBoundary(s_[pos_ + n]);
    }
    void Consume(const char* word) { pos_ += std::char_traits<char>::length(word); }

    NodePtr ParseOr() {
        NodePtr left = ParseAnd();
        while (AtKeyword("OR")) {
            Consume("OR");
            // Chains grow to the left: a OR b OR c becomes Or(Or(a, b), c).
            left = Binary(Node::Kind::Or, left, ParseAnd());
        }
        return left;
    }
    NodePtr ParseAnd() {
        NodePtr left = ParseUnary();
        for (;;) {
            if (AtKeyword("AND")) {
                Consume("AND");
                left = Binary(Node::Kind::And, left, ParseUnary());
                continue;
            }
            // A closing parenthesis or OR ends the chain and stays unread for the caller. In "(a
            // b) OR c" the inner call stops at ")", which ParseUnary consumes, and the outer call
            // stops at OR, which ParseOr consumes.
            SkipSpace();
            // Two terms side by side are joined by AND.
            if (pos_ < s_.size() && s_[pos_] != ')' && !AtKeyword("OR")) {
                left = Binary(Node::Kind::And, left, ParseUnary());
                continue;
            }
            return left;
        }
    }
    NodePtr ParseUnary() {
        SkipSpace();
        if (pos_ >= s_.size()) Fail("a condition is missing");
        if (AtKeyword("NOT")) {
            Consume("NOT");
            auto node = std::make_shared<Node>(Node{Node::Kind::Not});
            // NOT takes a single unary condition, so "NOT a b" means (NOT a) AND b, and "NOT NOT
            // a" is accepted.
            node->children.push_back(ParseUnary());
            return node;
        }
        if (s_[pos_] == '(') {
            ++pos_;
            NodePtr inner = ParseOr();
            SkipSpace();
            if (pos_ >= s_.size() || s_[pos_] != ')') Fail("a closing parenthesis is missing");
            ++pos_;
            return inner;
        }
        // A connective with nothing before it, or two in a row as in "a AND OR b", would otherwise
        // be reported as a malformed property name.
        if (AtKeyword("AND") || AtKeyword("OR")) Fail("a condition is missing");
        return ParseTerm();
    }
    NodePtr ParseTerm() {
        std::size_t start = pos_;
        while (pos_ < s_.size() && (std::isalnum(static_cast<unsigned char>(s_[pos_])) || s_[pos_] == '.' || s_[pos_] == '_')) ++pos_;
        std::string property = s_.substr(start, pos_ - start);
        if (property.empty()) Fail("a property name is expected");
        // No space is skipped around the colon: both "System.Size :5" and "System.Size: 5" are
        // errors.
        if (pos_ >= s_.size() || s_[pos_] != ':') Fail("':' is expected after \"" + property + "\"");
        ++pos_;
        if (EqualsIgnoreCase(property, "System.Size")) return ParseSize();
        if (EqualsIgnoreCase(property, "System.FileName")) {
            // The star has to stand alone; a pattern such as "*.jpg" is refused rather than read
            // as every file.
            if (pos_ < s_.size() && s_[pos_] == '*' && (pos_ + 1 == s_.size() || IsBoundary(s_[pos_ + 1]))) {
                ++pos_;
                return std::make_shared<Node>(Node{Node::Kind::AnyName});
            }
            Fail("only \"*\" is understood as a file name");
        }
        if (EqualsIgnoreCase(property, "folder")) return ParseFolder();
        // Back to the first letter of the property, so the error names its position and not the
        // one after the colon.
        pos_ = start;
        Fail("the property \"" + property + "\" is not understood");
    }
    NodePtr ParseSize() {
        auto node = std::make_shared<Node>(Node{Node::Kind::Size});
        auto starts = [&](const char* op) { return s_.compare(pos_, std::char_traits<char>::length(op), op) == 0; };
        // Two-character operators are tried first; otherwise ">=5" would match ">" and then fail
        // on "=" where a digit is due. With no operator, op keeps its default, Equal.
        if (starts(">=")) { node->op = Node::Op::GreaterOrEqual; pos_ += 2; }
        else if (starts("<=")) { node->op = Node::Op::LessOrEqual; pos_ += 2; }
        else if (starts(">")) { node->op = Node::Op::Greater; pos_ += 1; }
        else if (starts("<")) { node->op = Node::Op::Less; pos_ += 1; }
        else if (starts("=")) { node->op = Node::Op::Equal; pos_ += 1; }
        std::size_t start = pos_;
        while (pos_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[pos_]))) ++pos_;
        if (start == pos_) Fail("a size in bytes is expected");
        // Rejects units and fractions: "10MB" stops at "M" and "1.5" at the dot.
        if (pos_ < s_.size() && !IsBoundary(s_[pos_])) Fail("a size in bytes is expected");
        auto [end, ec] = std::from_chars(s_.data() + start, s_.data() + pos_, node->number);
        // The digits are already checked, so what fails here is a number beyond 64 bits, for
        // example 18446744073709551616.
        if (ec != std::errc() || end != s_.data() + pos_) {
            pos_ = start;
            Fail("the size is too large");
        }
        return node;
    }
    NodePtr ParseFolder() {
        if (pos_ >= s_.size() || s_[pos_] != '"') Fail("a folder in double quotes is expected");
        ++pos_;
        std::string value;
        for (;;) {
            if (pos_ >= s_.size()) Fail("a closing double quote is missing");
            char c = s_[pos_++];
            if (c == '"') {
                // A doubled quote adds one quote to the value and reading goes on; a single one
                // ends it. The text "a""b" with its outer quotes yields a"b.
                if (pos_ < s_.size() && s_[pos_] == '"') {
                    value += '"';
                    ++pos_;
                    continue;
                }
                break;
            }
            value += c;
        }
        if (pos_ < s_.size() && !IsBoundary(s_[pos_])) Fail("unexpected text after a folder");
        if (value.empty()) Fail("the folder is empty");
        auto node = std::make_shared<Node>(Node{Node::Kind::FolderDirect});
        if (value.size() >= 2 && value.compare(value.size() - 2, 2, "/*") == 0) {
            node->kind = Node::Kind::FolderBelow;
            value.resize(value.size() - 2);
            if (value.empty()) value = "/";
        }
        node->folder = TrimSeparators(value);
        return node;
    }
    static NodePtr Binary(Node::Kind kind, NodePtr a, NodePtr b) {
        auto node = std::make_shared<Node>(Node{kind});
        node->children = {std::move(a), std::move(b)};
        return node;
    }

    const std::string& s_;
    std::size_t pos_ = 0;
};

// Recursive walk; the right side of And and Or is evaluated only when the left side has not
// settled the result.
bool Evaluate(const Node& node, const QueryFilter::Item& item) {
    switch (node.kind) {
    case Node::Kind::And: return Evaluate(*node.children[0], item) && Evaluate(*node.children[1], item);
    case Node::Kind::Or: return Evaluate(*node.children[0], item) || Evaluate(*node.children[1], item);
    case Node::Kind::Not: return !Evaluate(*node.children[0], item);
    case Node::Kind::AnyName: return true;
    case Node::Kind::Size:
        switch (node.op) {
        case Node::Op::Greater: return item.Size > node.number;
        case Node::Op::GreaterOrEqual: return item.Size >= node.number;
        case Node::Op::Less: return item.Size < node.number;
        case Node::Op::LessOrEqual: return item.Size <= node.number;
        case Node::Op::Equal: return item.Size == node.number;
        }
        return false;
    case Node::Kind::FolderDirect: return TrimSeparators(item.ParentPath) == node.folder;
    case Node::Kind::FolderBelow: {
        const std::string_view parent = TrimSeparators(item.ParentPath);
        const std::string_view folder = node.folder;
        if (parent == folder) return false;
        if (folder == "/") return parent.starts_with('/');
        // The separator check keeps siblings apart. For folder "/a/b", the parent "/a/b/c" has "/"
        // at index 4 and matches, while "/a/bc" has "c" there and does not. The root is handled
        // above because its own "/" is already that separator.
        return parent.size() > folder.size() && parent.starts_with(folder) && parent[folder.size()] == '/';
    }
    }
    return false;
}

} // namespace

QueryFilter QueryFilter::Parse(const std::string& text) {
    QueryFilter filter;
    bool blank = true;
    for (char c : text) {
        if (!std::isspace(static_cast<unsigned char>(c))) blank = false;
    }
    // A blank text leaves root_ null, which Matches takes as true for every item. Parser itself
    // would reject such a text as a missing condition.
    if (!blank) filter.root_ = Parser(text).ParseAll();
    return filter;
}

bool QueryFilter::Matches(const Item& item) const { return !root_ || Evaluate(*root_, item); }

std::string QuoteFilterValue(const std::string& value) {
    std::string quoted = "\"";
    for (char c : value) {
        quoted += c;
        if (c == '"') quoted += '"';
    }
    return quoted + "\"";
}

} // namespace Velmora::Platform::Storage
