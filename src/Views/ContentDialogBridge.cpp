/*
 * Lets a caller await a dialog that QML draws. Show() stores the request, signals QML and returns
 * a task; answer() or the destructor later completes that task.
 */
#include "Views/ContentDialogBridge.h"

namespace Velmora::Views {

using Platform::ContentDialogResult;

namespace {
QString Q(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }
} // namespace

ContentDialogBridge::ContentDialogBridge(QObject* parent) : QObject(parent) {
    // The QML engine owns this object; the host registration must not delete it.
    Platform::DialogHost::SetCurrent(std::shared_ptr<Platform::IDialogHost>(this, [](Platform::IDialogHost*) {}));
}

ContentDialogBridge::~ContentDialogBridge() {
    Platform::DialogHost::ClearIf(this);
    // A window that goes away dismisses its dialog.
    if (pending_) pending_->TrySetResult(ContentDialogResult::None);
}

Platform::Task<ContentDialogResult> ContentDialogBridge::Show(const Platform::ContentDialogRequest& request) {
    request_ = request;
    pending_.emplace();
    // The task is taken before the signals, since an answer given while they run empties pending_.
    auto task = pending_->GetTask();
    emit requestChanged();
    emit showRequested();
    return task;
}

void ContentDialogBridge::answer(int result) {
    // With nothing pending, such as on a second answer to one dialog, the call is ignored.
    if (!pending_) return;
    auto value = ContentDialogResult::None;
    if (result == 1) value = ContentDialogResult::Primary;
    else if (result == 2) value = ContentDialogResult::Secondary;
    // pending_ is emptied before completing, so code resumed by the result can open another dialog
    // without having it wiped here. Results other than 1 and 2, for example 0, count as None.
    auto completion = std::move(*pending_);
    pending_.reset();
    completion.TrySetResult(value);
}

QString ContentDialogBridge::title() const { return Q(request_.Title); }
QString ContentDialogBridge::content() const { return Q(request_.Content); }
QString ContentDialogBridge::primaryButtonText() const { return Q(request_.PrimaryButtonText); }
QString ContentDialogBridge::secondaryButtonText() const { return Q(request_.SecondaryButtonText.value_or("")); }
QString ContentDialogBridge::closeButtonText() const { return Q(request_.CloseButtonText.value_or("")); }

} // namespace Velmora::Views
