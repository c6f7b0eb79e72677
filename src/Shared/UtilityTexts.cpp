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

} // namespace Velmora::Shared
