/*
 * Answers the program's requests for a file, a save path or a folder with one Qt widget dialog at
 * a time. Each pick method checks for a QApplication, configures a dialog, passes it through
 * Prepare() for title, modality and accessible names, and hands it to Show(). Show() returns a
 * task that the dialog's finished signal completes with a path or with none. pending_ marks an
 * open pick, dialog_ points to its dialog, and lastFolder_ carries the folder of the last accepted
 * pick into the next one.
 */
#include "Views/Dialogs/PickerBridge.h"

#include "Platform/Pickers.h"
#include "Platform/Resources.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QPalette>
#include <QQuickWindow>
#include <QStandardPaths>
#include <QToolButton>

#include <stdexcept>

namespace Velmora::Views {

namespace {
QString Q(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }
QString Text(const char* key) { return Q(Platform::Resources::GetString(key)); }

// "JQP (*.JQP)" from a name and extensions with their dot; "*" lists every file.
QString Filter(const QString& name, const std::vector<std::string>& extensions) {
    // Extensions become patterns joined by spaces: "Images" with ".jpg" and ".png" gives "Images
    // (*.jpg *.png)".
    QStringList patterns;
    for (const auto& e : extensions) patterns << (e == "*" ? QStringLiteral("*") : QStringLiteral("*") + Q(e));
    return name + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QStringLiteral(")");
}

// The file type's name as the save dialog shows it: the extension without its dot.
QString TypeName(const std::string& extension) {
    QString name = Q(extension);
    if (name.startsWith(QLatin1Char('.'))) name.remove(0, 1);
    return name;
}

// A save dialog that gives a typed name the file type's extension when it lacks it, before
// the dialog's own check whether that file exists and may be replaced.
class SaveFileDialog : public QFileDialog {
public:
    SaveFileDialog(const QString& caption, const QString& directory, QString extension)
        : QFileDialog(nullptr, caption, directory), extension_(std::move(extension)) {}

    void accept() override {
        // This is the object name Qt gives its name field; if it is not found, the dialog accepts
        // without completing the name.
        if (auto* edit = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
            const QString typed = edit->text().trimmed();
            // A typed folder name is left alone, since accepting it opens that folder. filePath()
            // keeps an absolute path as it is and resolves a relative one against the folder
            // shown.
            const bool isFolder = !typed.isEmpty() && QFileInfo(QDir(directory()).filePath(typed)).isDir();
            // With ".txt", "report" becomes "report.txt", "REPORT.TXT" stays, and "report.pdf"
            // becomes "report.pdf.txt".
            if (!typed.isEmpty() && !isFolder && !extension_.isEmpty() &&
                !typed.endsWith(extension_, Qt::CaseInsensitive))
                edit->setText(typed + extension_);
        }
        QFileDialog::accept();
    }

private:
    QString extension_;
};

// Names for the parts of Qt's dialog that a screen reader would otherwise read without one.
void NameParts(QFileDialog& dialog) {
    // Parts are looked up by Qt's internal object names; one that is not found is skipped and
    // keeps its own accessible name.
    const auto name = [&](const char* objectName, const char* key) {
        if (auto* widget = dialog.findChild<QWidget*>(QString::fromLatin1(objectName)))
            widget->setAccessibleName(Text(key));
    };
    name("lookInCombo", "PickerLookInText");
    name("backButton", "PickerBackText");
    name("forwardButton", "PickerForwardText");
    name("toParentButton", "PickerUpText");
    name("newFolderButton", "PickerNewFolderText");
    name("listModeButton", "PickerListViewText");
    name("detailModeButton", "PickerDetailViewText");
    name("sidebar", "PickerPlacesText");
    name("listView", "PickerItemsText");
    name("treeView", "PickerItemsText");
    name("fileTypeCombo", "PickerFileTypeText");
    // Reads the file mode, so the pick methods must set it before they call Prepare().
    name("fileNameEdit", dialog.fileMode() == QFileDialog::Directory ? "PickerFolderNameText" : "PickerFileNameText");
}

// Qt's own dialog, chosen before anything else is set, so every setting goes to its widgets.
template <typename Dialog>
Dialog* NewDialog(Dialog* dialog) {
    dialog->setOption(QFileDialog::DontUseNativeDialog, true);
    return dialog;
}

QFileDialog* Prepare(QFileDialog* dialog, const std::string& title, const char* defaultTitleKey) {
    dialog->setWindowTitle(title.empty() ? Text(defaultTitleKey) : Q(title));
    dialog->setWindowModality(Qt::ApplicationModal);
    NameParts(*dialog);
    return dialog;
}

// The dialog follows the window's theme: a dark window gets a dark dialog.
QPalette DarkPalette() {
    QPalette p;
    const QColor window(0x2b, 0x2b, 0x2b), base(0x1e, 0x1e, 0x1e), text(0xf0, 0xf0, 0xf0), accent(0x3e, 0x65, 0xff);
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, window);
    p.setColor(QPalette::ToolTipBase, window);
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, window);
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::BrightText, Qt::white);
    p.setColor(QPalette::Highlight, accent);
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::PlaceholderText, QColor(0xa0, 0xa0, 0xa0));
    // Must follow the calls above: setColor() without a group sets the role for every group, and
    // would overwrite these disabled colours.
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, QColor(0x80, 0x80, 0x80));
    return p;
}

void RequireWidgets() {
    // The cast also fails for a plain QGuiApplication, which cannot host widgets. Throwing here
    // comes before any dialog is built.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        throw std::logic_error("The file dialogs need the program's widget application object.");
}
} // namespace

PickerBridge::PickerBridge(QObject* parent) : QObject(parent) {
    // The empty deleter keeps the shared pointer from owning this object, whose lifetime belongs
    // to its creator.
    Platform::Pickers::SetCurrent(std::shared_ptr<Platform::IPickerHost>(this, [](Platform::IPickerHost*) {}));
}

PickerBridge::~PickerBridge() {
    Platform::Pickers::ClearIf(this);
    delete dialog_.data();
    // Completes a pick that was still open with no path, so its awaiting caller is not left
    // hanging; after a finished pick pending_ is already empty.
    if (pending_) pending_->TrySetResult(std::nullopt);
}

void PickerBridge::setWindow(QWindow* window) {
    if (window_ == window) return;
    window_ = window;
    emit windowChanged();
}

QString PickerBridge::StartFolder(const QString& lastFolder, bool preferDocuments) {
    if (!lastFolder.isEmpty() && QFileInfo(lastFolder).isDir()) return lastFolder;
    if (preferDocuments) {
        // Qt may return an empty string or a folder that does not exist, so both are checked
        // before it is used.
        const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        if (!documents.isEmpty() && QFileInfo(documents).isDir()) return documents;
    }
    return QDir::homePath();
}

Platform::Task<std::optional<std::string>> PickerBridge::Show(QFileDialog* dialog) {
    // One pick at a time. The refused dialog has no parent and this method has taken it over, so
    // it is deleted before the throw.
    if (pending_) {
        delete dialog;
        throw std::logic_error("A picker is already open.");
    }
    pending_.emplace();
    auto task = pending_->GetTask();
    dialog_ = dialog;
    // Passing this as the context object drops the connection when the bridge is destroyed, so the
    // lambda cannot run on a dead bridge.
    connect(dialog, &QDialog::finished, this, [this, dialog](int result) {
        std::optional<std::string> chosen;
        if (result == QDialog::Accepted) {
            const QStringList files = dialog->selectedFiles();
            // cleanPath() tidies the path, so "/home/a/../b" comes back as "/home/b". Without a
            // selected path, chosen stays empty and the caller gets the same result as on cancel.
            if (!files.isEmpty() && !files.first().isEmpty()) chosen = QDir::cleanPath(files.first()).toStdString();
            // Reached only on acceptance, so a cancelled dialog does not move the next one's start
            // folder.
            lastFolder_ = dialog->directory().absolutePath();
        }
        dialog_ = nullptr;
        // The dialog is still emitting the signal that runs this code, so it is deleted later from
        // the event loop.
        dialog->deleteLater();
        // The keyboard goes back to the program's window (a desktop without a window manager,
        // or one that does not do it, would leave it nowhere).
        if (window_) window_->requestActivate();
        if (!pending_) return;
        // pending_ is emptied before completing, so that code resumed by the result can open the
        // next picker without meeting the check for an open one.
        auto completion = std::move(*pending_);
        pending_.reset();
        completion.TrySetResult(std::move(chosen));
    });
    // A window colour of #2b2b2b has a lightness of about 0.17 and counts as dark. Without a Quick
    // window the dialog keeps its default palette.
    if (auto* quick = qobject_cast<QQuickWindow*>(window_.data()); quick && quick->color().lightnessF() < 0.5)
        dialog->setPalette(DarkPalette());
    // Forces the native window into being, as windowHandle() may be null before that; the
    // transient parent is then set before the dialog is first shown.
    dialog->winId();
    if (window_ && dialog->windowHandle()) dialog->windowHandle()->setTransientParent(window_);
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
    return task;
}

Platform::Task<std::optional<std::string>> PickerBridge::PickSingleFileAsync(const Platform::FileOpenPickerOptions& options) {
    RequireWidgets();
    auto* dialog = NewDialog(new QFileDialog(nullptr, QString(), StartFolder(lastFolder_, false)));
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFile);
    QStringList filters;
    // The filter "*" is labelled with the all-files text, while ".jpg" becomes "jpg (*.jpg)".
    for (const auto& e : options.FileTypeFilter) filters << Filter(e == "*" ? Text("PickerAllFilesText") : TypeName(e), {e});
    dialog->setNameFilters(filters);
    return Show(Prepare(dialog, options.Title, "PickerOpenTitleText"));
}

Platform::Task<std::optional<std::string>> PickerBridge::PickSaveFileAsync(const Platform::FileSavePickerOptions& options) {
    RequireWidgets();
    auto* dialog = NewDialog(new SaveFileDialog(QString(), StartFolder(lastFolder_, true), Q(options.DefaultFileExtension)));
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    QStringList filters;
    for (const auto& [name, extensions] : options.FileTypeChoices) filters << Filter(Q(name), extensions);
    dialog->setNameFilters(filters);
    // The suggestion is shown complete: "Report" with ".csv" preselects "Report.csv".
    dialog->selectFile(Q(options.SuggestedFileName + options.DefaultFileExtension));
    return Show(Prepare(dialog, options.Title, "PickerSaveTitleText"));
}

Platform::Task<std::optional<std::string>> PickerBridge::PickSingleFolderAsync(const Platform::FolderPickerOptions& options) {
    RequireWidgets();
    // Only the documents library changes the start folder; other locations fall back to home. A
    // last folder that still exists wins over both.
    const bool documents = options.SuggestedStartLocation == Platform::PickerLocation::DocumentsLibrary;
    auto* dialog = NewDialog(new QFileDialog(nullptr, QString(), StartFolder(lastFolder_, documents)));
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly, true);
    dialog->setLabelText(QFileDialog::Accept, Text("PickerChooseFolderText"));
    return Show(Prepare(dialog, options.Title, "PickerFolderTitleText"));
}

} // namespace Velmora::Views
