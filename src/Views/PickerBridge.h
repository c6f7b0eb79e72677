#pragma once
#include "Platform/Async/TaskCompletionSource.h"
#include "Platform/IPickerHost.h"

#include <QObject>
#include <QStringList>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace Velmora::Views {

// Binds the window's file and folder dialogs to the platform picker host: a pick request
// sets the dialog's options and opens it; the chosen path, or none on cancel, completes the
// awaiting task. While it exists it is the process's picker host.
class PickerBridge : public QObject, public Platform::IPickerHost {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QStringList nameFilters READ nameFilters NOTIFY requestChanged)
    Q_PROPERTY(QString defaultSuffix READ defaultSuffix NOTIFY requestChanged)
    Q_PROPERTY(QUrl suggestedFile READ suggestedFile NOTIFY requestChanged)
    Q_PROPERTY(QUrl startFolder READ startFolder NOTIFY requestChanged)

public:
    explicit PickerBridge(QObject* parent = nullptr);
    ~PickerBridge() override;

    Platform::Task<std::optional<std::string>> PickSingleFileAsync(const Platform::FileOpenPickerOptions& options) override;
    Platform::Task<std::optional<std::string>> PickSaveFileAsync(const Platform::FileSavePickerOptions& options) override;
    Platform::Task<std::optional<std::string>> PickSingleFolderAsync(const Platform::FolderPickerOptions& options) override;

    QStringList nameFilters() const { return nameFilters_; }
    QString defaultSuffix() const { return defaultSuffix_; }
    QUrl suggestedFile() const { return suggestedFile_; }
    QUrl startFolder() const { return startFolder_; }

    // The dialog's answer: a local file URL, or an empty URL when cancelled.
    Q_INVOKABLE void picked(const QUrl& url);

signals:
    void requestChanged();
    void openFileRequested();
    void saveFileRequested();
    void folderRequested();

private:
    Platform::Task<std::optional<std::string>> Begin();
    QStringList nameFilters_;
    QString defaultSuffix_;
    QUrl suggestedFile_;
    QUrl startFolder_;
    std::optional<Platform::TaskCompletionSource<std::optional<std::string>>> pending_;
};

} // namespace Velmora::Views
