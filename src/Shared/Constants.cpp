/*
 * Looks up each deployment setting in the platform configuration at the moment of the call. The
 * result is not kept here, so a caller gets what the configuration holds then, under a key spelled
 * like the function itself.
 */
#include "Shared/Constants.h"

#include "Platform/Configuration.h"

namespace Velmora::Shared::Constants {

std::string CRASH_ANALYTICS_KEY() { return Platform::Configuration::Get("CRASH_ANALYTICS_KEY"); }
std::string APP_REVIEW_LINK() { return Platform::Configuration::Get("APP_REVIEW_LINK"); }
std::string JQ_TUTORIAL_LINK() { return Platform::Configuration::Get("JQ_TUTORIAL_LINK"); }
std::string SIMILAR_SCAN_KB_LINK() { return Platform::Configuration::Get("SIMILAR_SCAN_KB_LINK"); }
std::string WEBSITE_LINK() { return Platform::Configuration::Get("WEBSITE_LINK"); }
std::string ANDROID_VERSION_LINK() { return Platform::Configuration::Get("ANDROID_VERSION_LINK"); }
std::string QW_STORE_LINK() { return Platform::Configuration::Get("QW_STORE_LINK"); }

} // namespace Velmora::Shared::Constants
