/*
 * Turns an asynchronous pick request into a dialog's options and signals, and the dialog's answer
 * into the task's result. Each pick method calls Begin, fills all four options, emits
 * requestChanged and then asks for its dialog; picked completes the task. One pending completion
 * is shared by the three kinds of dialog, so only one request can be open at a time.
 */
#include "Views/PickerBridge.h"

#include "Platform/Pickers.h"

#include <QDir>
#include <QStandardPaths>

#include <stdexcept>

namespace Velmora::Views {

namespace {
QString Q(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// "JQP (*.JQP)" from a name and extensions with their dot; "*" lists every file.
QString Filter(const QString& name, const std::vector<std::string>& extensions) {
    // For example, the name "Pictures" with ".jpg" and ".png" gives "Pictures (*.jpg *.png)".
    QStringList patterns;
    for (const auto& e : extensions) patterns << (e == "*" ? QStringLiteral("*") : QStringLiteral("*") + Q(e));
    return name + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QStringLiteral(")");
}

QUrl Documents() {
    return QUrl::fromLocalFile(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
}
} // namespace

PickerBridge::PickerBridge(QObject* parent) : QObject(parent) {
    // The empty deleter keeps the shared pointer from owning the bridge, which would otherwise be
    // deleted twice.
    Platform::Pickers::SetCurrent(std::shared_ptr<Platform::IPickerHost>(this, [](Platform::IPickerHost*) {}));
}

PickerBridge::~PickerBridge() {
    Platform::Pickers::ClearIf(this);
    // Whoever still awaits a pick gets the answer for a cancelled dialog instead of waiting
    // forever.
    if (pending_) pending_->TrySetResult(std::nullopt);
}

Platform::Task<std::optional<std::string>> PickerBridge::Begin() {
    // Callers run this before they change any option, so a refused second request leaves those of
    // the open dialog as they are.
    if (pending_) throw std::logic_error("A picker is already open.");
    pending_.emplace();
    return pending_->GetTask();
}

Platform::Task<std::optional<std::string>> PickerBridge::PickSingleFileAsync(const Platform::FileOpenPickerOptions& options) {
    auto task = Begin();
    QStringList extensions;
    for (const auto& e : options.FileTypeFilter) extensions << Q(e);
    // The joined extensions serve as the filter's name: ".a" and ".b" give ".a, .b (*.a *.b)".
    nameFilters_ = {Filter(extensions.join(QStringLiteral(", ")), options.FileTypeFilter)};
    defaultSuffix_.clear();
    suggestedFile_ = QUrl();
    startFolder_ = QUrl();
    emit requestChanged();
    emit openFileRequested();
    return task;
}

Platform::Task<std::optional<std::string>> PickerBridge::PickSaveFileAsync(const Platform::FileSavePickerOptions& options) {
    auto task = Begin();
    nameFilters_.clear();
    for (const auto& [name, extensions] : options.FileTypeChoices) nameFilters_ << Filter(Q(name), extensions);
    defaultSuffix_ = Q(options.DefaultFileExtension);
    // The suffix is kept without its leading dot, while the suggested name below uses the
    // extension as given: "copy" and ".a" make "copy.a" in the documents folder.
    if (defaultSuffix_.startsWith(QLatin1Char('.'))) defaultSuffix_.remove(0, 1);
    startFolder_ = Documents();
    suggestedFile_ = QUrl::fromLocalFile(QDir(startFolder_.toLocalFile()).filePath(Q(options.SuggestedFileName + options.DefaultFileExtension)));
    emit requestChanged();
    emit saveFileRequested();
    return task;
}

Platform::Task<std::optional<std::string>> PickerBridge::PickSingleFolderAsync(const Platform::FolderPickerOptions& options) {
    auto task = Begin();
    nameFilters_.clear();
    defaultSuffix_.clear();
    suggestedFile_ = QUrl();
    startFolder_ = options.SuggestedStartLocation == Platform::PickerLocation::DocumentsLibrary ? Documents() : QUrl();
    emit requestChanged();
    emit folderRequested();
    return task;
}

void PickerBridge::picked(const QUrl& url) {
    if (!pending_) return;
    // The completion is moved out and the slot emptied before the result is set, so code resumed
    // by the result can already open another picker. A second answer to the same request finds
    // nothing pending and is ignored.
    auto completion = std::move(*pending_);
    pending_.reset();
    if (url.isEmpty() || !url.isLocalFile()) completion.TrySetResult(std::nullopt);
    else completion.TrySetResult(url.toLocalFile().toStdString());
}

} // namespace Velmora::Views
