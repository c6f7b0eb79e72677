#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace Velmora::Platform::Storage {

// The query-filter language the program writes:
//   System.Size:>N, >=N, <N, <=N, =N (N bytes, also System.Size:N for "=")
//   System.FileName:*            every file
//   folder:"P"                   files directly in folder P
//   folder:"P/*"                 files anywhere below P (not directly in it)
//   NOT x, x AND y, x y (also AND), x OR y, ( x )
// NOT binds tightest, then AND, then OR. Inside a quoted value "" stands for one quote.
// An empty or white-space text matches every file; any other text that does not parse is
// an error, never "match all".
class QueryFilter {
public:
    // What the filter is evaluated against (views: the texts outlive the evaluation).
    struct Item {
        std::string_view Name;
        std::string_view ParentPath; // full path of the folder holding the file
        std::uint64_t Size = 0;
    };

    // Throws std::invalid_argument naming the position of the first fault.
    static QueryFilter Parse(const std::string& text);

    bool Matches(const Item& item) const;

    struct Node;

private:
    std::shared_ptr<const Node> root_; // null: match every file
};

// Puts value between double quotes with every quote inside doubled, as the filter reads it.
std::string QuoteFilterValue(const std::string& value);

} // namespace Velmora::Platform::Storage
