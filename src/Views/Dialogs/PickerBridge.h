#pragma once
#include "Platform/Async/TaskCompletionSource.h"
#include "Platform/IPickerHost.h"

#include <QFileDialog>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWindow>
#include <QtQml/qqmlregistration.h>

#include <optional>



namespace Velmora::Views {

// The window's file and folder pickers: Qt's widget file dialog (not the desktop's native
// one), which takes typed names and folders, asks before replacing a file and is reachable by
// keyboard and screen readers. A pick request opens one dialog over the window; the chosen
// path, or none on cancel, completes the awaiting task. While it exists it is the process's
// picker host. Needs a QApplication.
class PickerBridge : public QObject, public Platform::IPickerHost {
    Q_OBJECT
    QML_ELEMENT
    // The window the dialogs stay above.
    Q_PROPERTY(QWindow* window READ window WRITE setWindow NOTIFY windowChanged)

public:
    explicit PickerBridge(QObject* parent = nullptr);
    ~PickerBridge() override;

    Platform::Task<std::optional<std::string>> PickSingleFileAsync(const Platform::FileOpenPickerOptions& options) override;
    Platform::Task<std::optional<std::string>> PickSaveFileAsync(const Platform::FileSavePickerOptions& options) override;
    Platform::Task<std::optional<std::string>> PickSingleFolderAsync(const Platform::FolderPickerOptions& options) override;

    QWindow* window() const { return window_; }
    void setWindow(QWindow* window);

    // The dialog shown now, or null.
    QFileDialog* OpenDialog() const { return dialog_; }

    // Where a dialog opens: the folder last used when it still exists, else the user's
    // documents folder when asked for and present, else home.
    static QString StartFolder(const QString& lastFolder, bool preferDocuments);

signals:
    void windowChanged();

private:
    Platform::Task<std::optional<std::string>> Show(QFileDialog* dialog);
    QPointer<QWindow> window_;
    QPointer<QFileDialog> dialog_;
    QString lastFolder_;
    std::optional<Platform::TaskCompletionSource<std::optional<std::string>>> pending_;
};

} // namespace Velmora::Views
