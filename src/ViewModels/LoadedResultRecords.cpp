/*
 * Turns displayed rows back into records that can be sorted. One pass over the list remembers the
 * number of the last header row and gives it to the file rows that follow, so display order
 * matters. The date text is parsed back into a time on the way.
 */
#include "ViewModels/LoadedResultRecords.h"

#include <array>
#include <charconv>

namespace Velmora::ViewModels {

namespace {

constexpr std::array<std::string_view, 12> MonthNames = {"January", "February", "March",     "April",   "May",      "June",
                                                         "July",    "August",   "September", "October", "November", "December"};

// Reads exactly `digits` decimal digits at the front of text.
bool TakeNumber(std::string_view& text, std::size_t digits, int& value) {
    if (text.size() < digits) return false;
    auto result = std::from_chars(text.data(), text.data() + digits, value);
    // Stopping short means another character came too early: when two digits are asked for, "7,"
    // is refused although 7 was read.
    if (result.ec != std::errc() || result.ptr != text.data() + digits) return false;
    text.remove_prefix(digits);
    return true;
}

bool TakeLiteral(std::string_view& text, std::string_view literal) {
    if (!text.starts_with(literal)) return false;
    text.remove_prefix(literal.size());
    return true;
}

} // namespace

std::optional<Platform::DateTimeOffset> LoadedResultRecords::ParseCreatedDate(std::string_view text) {
    int month = 0;
    for (std::size_t i = 0; i < MonthNames.size() && month == 0; ++i)
        if (TakeLiteral(text, MonthNames[i])) month = static_cast<int>(i) + 1;
    int day = 0, year = 0, hour = 0, minute = 0;
    // Each call removes what it matched, so the order of this chain is the order of the text.
    if (month == 0 || !TakeLiteral(text, " ") || !TakeNumber(text, 2, day) || !TakeLiteral(text, ", ") ||
        !TakeNumber(text, 4, year) || !TakeLiteral(text, " - ") || !TakeNumber(text, 2, hour) ||
        !TakeLiteral(text, ":") || !TakeNumber(text, 2, minute) || !TakeLiteral(text, " "))
        return std::nullopt;
    bool pm = false;
    if (TakeLiteral(text, "PM")) pm = true;
    else if (!TakeLiteral(text, "AM")) return std::nullopt;
    if (!text.empty() || day < 1 || day > 31 || year < 1 || hour < 1 || hour > 12 || minute > 59) return std::nullopt;
    // 12 AM becomes 0, 12 PM stays 12 and 02 PM becomes 14.
    const int hour24 = hour % 12 + (pm ? 12 : 0);
    // The text carries no offset; every row is read the same way, so their order holds.
    return Platform::DateTimeOffset::FromParts(year, month, day, hour24, minute, 0, 0, 0);
}

std::vector<DataModel::Model::FileContentModel> LoadedResultRecords::FromRows(const Shared::FileRowList& rows) {
    std::vector<DataModel::Model::FileContentModel> records;
    std::uint64_t setNumber = 0;
    for (const auto& row : rows) {
        if (row->DuplicateSetCount > 0) {
            setNumber = static_cast<std::uint64_t>(row->DuplicateSetCount);
            continue;
        }
        // A negative count is taken for neither a header nor a file, so the row gives no record.
        if (row->DuplicateSetCount < 0) continue;
        DataModel::Model::FileContentModel record;
        record.FileSize = row->FileSize;
        record.AccessKey = row->AccessKey;
        record.Name = row->Name();
        record.CreatedDate = row->CreatedDate;
        record.Path = row->Path();
        // Holds the set's number, not a content hash: two files under header 3 both get 3, and a
        // file ahead of the first header gets 0.
        record.Hash = setNumber;
        // A date in another form is still kept as text; the stamp then stays at its default.
        if (row->CreatedDate)
            if (auto stamp = ParseCreatedDate(*row->CreatedDate)) record.CreatedDateStamp = *stamp;
        records.push_back(std::move(record));
    }
    return records;
}

} // namespace Velmora::ViewModels
