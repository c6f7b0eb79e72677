#include "Shared/Utility.h"

#include "Platform/Resources.h"
#include "Shared/Constants.h"

namespace Velmora::Shared {

// Function-local statics give one lookup per text and a safely published value when
// several threads read first at once.
const std::string& Utility::warningText() {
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

namespace {
// The text with "{0}" replaced by the number.
std::string WithCount(const std::string& text, std::int64_t count) {
    std::string out = text;
    if (const auto at = out.find("{0}"); at != std::string::npos) out.replace(at, 3, std::to_string(count));
    return out;
}
} // namespace

std::string Utility::DuplicateSetsFoundText(std::int64_t count) {
    if (count <= 0) return GetResourceString(Constants::NO_DUPLICATES_FOUND_TEXT);
    if (count == 1) return GetResourceString(Constants::ONE_DUPLICATE_SET_FOUND_TEXT);
    return WithCount(GetResourceString(Constants::DUPLICATE_SETS_FOUND_TEXT), count);
}

std::string Utility::EmptyFoldersFoundText(std::int64_t count) {
    if (count == 1) return GetResourceString(Constants::ONE_EMPTY_FOLDER_FOUND_TEXT);
    return WithCount(GetResourceString(Constants::EMPTY_FOLDERS_FOUND_TEXT), count);
}

} // namespace Velmora::Shared
