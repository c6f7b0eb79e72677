/*
 * Fetches display texts by resource key and fills in their values. The fixed dialog texts are
 * cached on first read, while GetResourceString and the texts built on it are looked up at each
 * call. The count texts pick a key by number and go through FormatResourceString when the number
 * itself has to appear.
 */
#include "Shared/Utility.h"

#include "Platform/Resources.h"
#include "Shared/Constants.h"

namespace Velmora::Shared {

// Function-local statics give one lookup per text and a safely published value when
// several threads read first at once.
const std::string& Utility::warningText() {
    // The reference stays valid until the process's statics are destroyed. A change in the
    // resources after the first read does not show here.
    static const std::string text = GetResourceString(Constants::WARNING_TEXT);
    return text;
}
const std::string& Utility::okText() {
    static const std::string text = GetResourceString(Constants::OK_TEXT);
    return text;
}
const std::string& Utility::cancelText() {
    static const std::string text = GetResourceString(Constants::CANCEL_TEXT);
    return text;
}
const std::string& Utility::yesText() {
    static const std::string text = GetResourceString(Constants::YES_TEXT);
    return text;
}
const std::string& Utility::noticeText() {
    static const std::string text = GetResourceString(Constants::NOTICE_TEXT);
    return text;
}
const std::string& Utility::successText() {
    static const std::string text = GetResourceString(Constants::SUCCESS_TEXT);
    return text;
}
const std::string& Utility::heyThereText() {
    static const std::string text = GetResourceString(Constants::HEY_THERE_TEXT);
    return text;
}
const std::string& Utility::sureText() {
    static const std::string text = GetResourceString(Constants::SURE_TEXT);
    return text;
}

std::string Utility::GetResourceString(const std::string& key) { return Platform::Resources::GetString(key); }

std::string Utility::FormatResourceString(const std::string& key, const std::vector<std::string>& values) {
    const auto pattern = GetResourceString(key);
    std::string text;
    // One pass over the pattern, so a value that holds a marker is never replaced again.
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const auto close = pattern[i] == '{' ? pattern.find('}', i) : std::string::npos;
        // Accepts one or two characters between the braces: "{7}" and "{10}" pass, while "{}" and
        // "{100}" stay as plain text. This also keeps stoul below at 99 or less, so it cannot
        // overflow.
        if (close != std::string::npos && close > i + 1 && close - i <= 3) {
            const auto digits = pattern.substr(i + 1, close - i - 1);
            if (digits.find_first_not_of("0123456789") == std::string::npos) {
                const auto index = static_cast<std::size_t>(std::stoul(digits));
                // A marker with no matching value is left in the text: with two values, "{2}" is
                // copied as written.
                if (index < values.size()) {
                    text += values[index];
                    // Moves to the closing brace; the loop's own increment then steps past it.
                    i = close;
                    continue;
                }
            }
        }
        text += pattern[i];
    }
    return text;
}

std::string Utility::DuplicateSetsFoundText(std::int64_t count) {
    // Negative counts are treated like zero.
    if (count <= 0) return GetResourceString(Constants::NO_DUPLICATES_FOUND_TEXT);
    if (count == 1) return GetResourceString(Constants::ONE_DUPLICATE_SET_FOUND_TEXT);
    return FormatResourceString(Constants::DUPLICATE_SETS_FOUND_TEXT, {std::to_string(count)});
}

std::string Utility::EmptyFoldersFoundText(std::int64_t count) {
    // Zero has no branch of its own here, so it takes the general pattern with "0" filled in.
    if (count == 1) return GetResourceString(Constants::ONE_EMPTY_FOLDER_FOUND_TEXT);
    return FormatResourceString(Constants::EMPTY_FOLDERS_FOUND_TEXT, {std::to_string(count)});
}

} // namespace Velmora::Shared
