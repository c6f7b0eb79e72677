#pragma once
// moc cannot parse the standard library headers these bring in.
#ifndef Q_MOC_RUN
#include "Interfaces/IScanComponentService.h"
#include "Platform/Async/FireAndForget.h"
#include "Platform/Mvvm/Messenger.h"
#include "Shared/AppMessenger.h"
#include "ViewModels/ScanDuplicatesPageVM.h"
#endif
#include "Views/Adapters/ScanDuplicatesPageVMBaseAdapter.h"
// Page::frame() needs the whole Frame type.
#include "Views/Navigation/Frame.h"

#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <any>
#include <memory>
#include <string>
#include <vector>

namespace Velmora::Views {

// The page of every kind of duplicate scan. The main page navigates here with a scan
// component; the page records its kind in the settings row, hands the component to its view
// model, adds dropped folders, keeps the size total on a row's check-box toggle and serves
// the messenger's two requests: open the add-folder tip, hide the selection menu.
class ScanDuplicatesPage : public Velmora::Views::Page {
    Q_OBJECT
    QML_NAMED_ELEMENT(ScanDuplicatesPageLogic)
    QML_UNCREATABLE("Pages are created by a Frame.")
    // The text key of the kind of file the page scans (its navigation entry's text); empty
    // before a component arrives. The page's accessible name.
    Q_PROPERTY(QString kindTextKey READ kindTextKey NOTIFY kindTextKeyChanged)
    // The page's data context with its type, so QML tools check the bindings to it.
    Q_PROPERTY(Velmora::Views::ScanDuplicatesPageVMBaseAdapter* dataContext READ adapter NOTIFY dataContextChanged)

public:
    using VM = ViewModels::ScanDuplicatesPageVM;

    ScanDuplicatesPage();
    ~ScanDuplicatesPage() override;

    QObject* dataContext() const override { return adapter_; }
    ScanDuplicatesPageVMBaseAdapter* adapter() const { return adapter_; }

    // The view model once the page has taken it over; null before.
    std::shared_ptr<VM> ScanDuplicatesPageVM() const { return takenOver_ ? viewModel_ : nullptr; }
    // The view model made with the page, its data context.
    const std::shared_ptr<VM>& ViewModel() const { return viewModel_; }
    const std::shared_ptr<Interfaces::IScanComponentService>& ScanComponentService() const { return _scanComponentService; }

    void OnNavigatedTo(const std::any& parameter) override;
    void OnDataContextChanged() override;
    // Takes the page's own view model over once: hands it the component and starts the
    // library scan when the kind is the library kind. Later calls, and any other object,
    // change nothing.
    void ScanDuplicatesPage_DataContextChanged(const std::shared_ptr<Platform::ObservableObject>& dataContext);
    void Receive(const Shared::AppMessenger& message);
    // Adds the dropped folders in FolderDrop::InNameOrder, one after another: each is awaited, so two
    // excluded folders show their notices in turn.
    Platform::FireAndForget folders_grid_Drop(std::vector<std::string> paths);
    // The row of a check box the user toggled: its size joins or leaves the total.
    void CheckBox_Checked(const std::any& dataContext);
    void CheckBox_Unchecked(const std::any& dataContext);
    Platform::FireAndForget ToggleThemeTeachingTip2_Closed();

    // From the markup.
    Q_INVOKABLE void dropFolders(const QVariantList& items);
    // A user's toggle of a file row's check box: writes the state back and keeps the total.
    // Never called when a delegate is merely bound to another row.
    Q_INVOKABLE void fileCheckToggled(int row, bool checked);
    Q_INVOKABLE void addFolderTipClosed();

    QString kindTextKey() const { return kindTextKey_; }

signals:
    void kindTextKeyChanged();
    // Open ToggleThemeTeachingTip2 / hide SelectionMenuFlyout.
    void addFolderTipRequested();
    void selectionMenuHideRequested();

private:
    class Recipient;

    std::shared_ptr<Interfaces::IScanComponentService> _scanComponentService;
    std::shared_ptr<VM> viewModel_;
    bool takenOver_ = false;
    ScanDuplicatesPageVMBaseAdapter* adapter_ = nullptr;
    std::shared_ptr<Recipient> recipient_;
    QString kindTextKey_;
};

} // namespace Velmora::Views
