/*
 * Turns a scan criterion known at run time into a grouping service whose key type is fixed at
 * compile time. Both public specializations go through As, which lets Choose build the service and
 * then checks that its key type is the one asked for. A new criterion therefore needs its case in
 * Choose, and its callers must ask with the matching type.
 */
#include "Shared/Utility.h"

#include "Interfaces/IJQSettingsContextService.h"
#include "Platform/Mvvm/ServiceCollection.h"
#include "Services/DuplicatesGroupingByContentService.h"
#include "Services/DuplicatesGroupingBySameAppearanceService.h"
#include "Services/DuplicatesGroupingBySameNameService.h"
#include "Services/DuplicatesGroupingBySameNameSizeService.h"
#include "Services/DuplicatesGroupingBySameSizeService.h"

#include <stdexcept>
#include <variant>

namespace Velmora::Shared {

namespace {

using DataModel::Model::SettingsModel;
using TextGrouping = std::shared_ptr<Interfaces::IDuplicatesGroupingService<std::string>>;
using NumberGrouping = std::shared_ptr<Interfaces::IDuplicatesGroupingService<std::uint64_t>>;

// The variant carries either key type out of one switch, so the mapping from criterion to service
// is written once.
std::variant<NumberGrouping, TextGrouping> Choose(SettingsModel::ScanAlgorithm scanAlgorithm) {
    using A = SettingsModel::ScanAlgorithm;
    switch (scanAlgorithm) {
    case A::SameName: return TextGrouping(std::make_shared<Services::DuplicatesGroupingBySameNameService>());
    case A::SameSize: return NumberGrouping(std::make_shared<Services::DuplicatesGroupingBySameSizeService>());
    case A::SameNameSize: return TextGrouping(std::make_shared<Services::DuplicatesGroupingBySameNameSizeService>());
    case A::SameAppearance: {
        // The settings are read for this criterion alone, since appearance grouping also depends
        // on the stored scan type.
        auto settings = Platform::Ioc::Default().GetRequiredService<Interfaces::IJQSettingsContextService>();
        if (settings->JQSettings().ScanServiceType == SettingsModel::ScanType::Image)
            return NumberGrouping(std::make_shared<Services::DuplicatesGroupingBySameAppearanceService>());
        return NumberGrouping(std::make_shared<Services::DuplicatesGroupingByContentService>());
    }
    case A::SameContent:
    default: return NumberGrouping(std::make_shared<Services::DuplicatesGroupingByContentService>());
    }
}

template <typename T>
std::shared_ptr<Interfaces::IDuplicatesGroupingService<T>> As(SettingsModel::ScanAlgorithm scanAlgorithm) {
    auto chosen = Choose(scanAlgorithm);
    using Wanted = std::shared_ptr<Interfaces::IDuplicatesGroupingService<T>>;
    // Holds only if Choose returned the alternative for T. SameName asked with std::uint64_t
    // yields a TextGrouping, so get_if gives null and the throw below follows.
    if (auto* service = std::get_if<Wanted>(&chosen)) return *service;
    throw std::logic_error("The grouping key type does not match the scan criterion.");
}

} // namespace

template <>
std::shared_ptr<Interfaces::IDuplicatesGroupingService<std::uint64_t>>
Utility::GetDuplicatesGroupingService<std::uint64_t>(SettingsModel::ScanAlgorithm scanAlgorithm) {
    return As<std::uint64_t>(scanAlgorithm);
}

template <>
std::shared_ptr<Interfaces::IDuplicatesGroupingService<std::string>>
Utility::GetDuplicatesGroupingService<std::string>(SettingsModel::ScanAlgorithm scanAlgorithm) {
    return As<std::string>(scanAlgorithm);
}

} // namespace Velmora::Shared
