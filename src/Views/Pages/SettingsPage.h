#pragma once
// moc cannot parse the standard library headers these bring in.
#ifndef Q_MOC_RUN
#include "Converters/IValueConverter.h"
#include "ViewModels/SettingsPageVM.h"
#endif
#include "Views/Adapters/SettingsPageVMAdapter.h"
#include "Views/Navigation/Page.h"

#include <any>
#include <memory>

namespace Velmora::Views {

// The settings page: the settings row's six controls, the excluded folders, the custom
// extensions, backup, restore and the log copy. A control writes its field back only when
// the user changes it; the stored row then refreshes all six controls.
class SettingsPage : public Velmora::Views::Page {
    Q_OBJECT
    QML_NAMED_ELEMENT(SettingsPageLogic)
    QML_UNCREATABLE("Pages are created by a Frame.")
    // The page's data context with its type, so QML tools check the bindings to it.
    Q_PROPERTY(Velmora::Views::SettingsPageVMAdapter* dataContext READ adapter NOTIFY dataContextChanged)

public:
    // Makes the view model with the page.
    SettingsPage();
    ~SettingsPage() override;

    QObject* dataContext() const override { return adapter_; }
    SettingsPageVMAdapter* adapter() const { return adapter_; }
    const std::shared_ptr<ViewModels::SettingsPageVM>& ViewModel() const { return vm_; }

    // The user's change of one control: the converter stores it and the row it returns
    // becomes the view model's settings row.
    void WriteBack(const Converters::IValueConverter& converter, const std::any& value);

    Q_INVOKABLE void deletionPromptToggled(bool on);
    Q_INVOKABLE void fileExclusionActivated(int index);
    Q_INVOKABLE void scanTypeActivated(int index);
    Q_INVOKABLE void duplicatesSelectionActivated(int index);
    Q_INVOKABLE void deletionModeActivated(int index);
    Q_INVOKABLE void themeActivated(int index);

private:
    void WriteIndex(const Converters::IValueConverter& converter, int index);

    std::shared_ptr<ViewModels::SettingsPageVM> vm_;
    SettingsPageVMAdapter* adapter_;
};

} // namespace Velmora::Views
