/*
 * Stores the chosen scan algorithm through the shared index converter and adds a warning for the
 * appearance entry. ConvertBack saves first and may then start the warning, whose answer does not
 * change the stored row.
 */
#include "Converters/ScanTypeConverter.h"

#include "Interfaces/IMessageDialogService.h"
#include "Platform/Async/FireAndForget.h"
#include "Platform/Dialogs/ContentDialog.h"
#include "Platform/Mvvm/ServiceCollection.h"
#include "Shared/CoreAppSettings.h"

#include <stdexcept>

namespace Velmora::Converters {

using Shared::CoreAppSettings;

ScanTypeConverter::ScanTypeConverter() : SettingsIndexConverter(&SettingsModel::ScanAlgorithmType, 5) {}

std::any ScanTypeConverter::ConvertBack(const std::any& value, const std::type_info&, const std::any&,
                                        const std::string&) const {
    SettingsModel row;
    // An index outside 0 to 4 comes back as an empty optional, which equals no number, so the
    // comparison below fails and no warning starts.
    const auto index = StoreIndex(value, row);
    constexpr auto sameAppearance = static_cast<std::int32_t>(SettingsModel::ScanAlgorithm::SameAppearance);
    // Only one dialog can be open at a time; while another one is, the warning is left out
    // rather than failing.
    if (index == sameAppearance && !CoreAppSettings::DontShowSameAppearanceWarning() &&
        !Platform::ContentDialog::IsAnyOpen())
        Platform::Forget(ShowSameAppearanceWarningAsync());
    return row;
}

Platform::Task<void> ScanTypeConverter::ShowSameAppearanceWarningAsync() {
    auto dialogs = Platform::Ioc::Default().GetRequiredService<Interfaces::IMessageDialogService>();
    const auto answer = co_await dialogs->ShowSameAppearanceWarningDialog();
    // Only None turns the reminder off; after another answer the next choice of this entry can
    // warn again.
    if (answer == Platform::ContentDialogResult::None) CoreAppSettings::SetDontShowSameAppearanceWarning(true);
}

} // namespace Velmora::Converters
