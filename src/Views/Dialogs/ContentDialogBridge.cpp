/*
 * Carries one content dialog at a time between a caller awaiting a task and the QML that draws the
 * dialog. Show() stores the request with a new completion source and signals QML; answer() turns
 * the button into a result, lets Platform::AcceptPrimaryClick judge a primary click, and completes
 * the task. pending_ is the state they share: it is set while a dialog waits for its answer and
 * empty otherwise.
 */
#include "Views/Dialogs/ContentDialogBridge.h"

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
    errorText_ = request.TextInput ? request.TextInput->ErrorText : std::string();
    pending_.emplace();
    // Taken before the signals go out, because a handler that calls answer() at once empties
    // pending_.
    auto task = pending_->GetTask();
    emit requestChanged();
    emit errorTextChanged();
    emit showRequested();
    return task;
}

bool ContentDialogBridge::answer(int result, const QString& text) {
    // With nothing pending, as on a second answer, there is nothing to refuse, so the dialog may
    // close.
    if (!pending_) return true;
    auto value = ContentDialogResult::None;
    if (result == 1) value = ContentDialogResult::Primary;
    else if (result == 2) value = ContentDialogResult::Secondary;
    if (value == ContentDialogResult::Primary) {
        std::string entry = text.toStdString();
        // A copy of the shown error, so that the comparison below signals only a real change.
        std::string error = errorText_;
        bool accepted = false;
        try {
            accepted = Platform::AcceptPrimaryClick(request_, entry, error);
        } catch (...) {
            // No exception crosses into Qt: the failing check fails the dialog's task.
            auto completion = std::move(*pending_);
            pending_.reset();
            completion.TrySetException(std::current_exception());
            return true;
        }
        if (error != errorText_) {
            errorText_ = std::move(error);
            emit errorTextChanged();
        }
        if (!accepted) return false;
    }
    // Emptied before completing, so that code resumed by the result can call Show() without this
    // reset wiping its new pending_.
    auto completion = std::move(*pending_);
    pending_.reset();
    completion.TrySetResult(value);
    return true;
}

QString ContentDialogBridge::title() const { return Q(request_.Title); }
QString ContentDialogBridge::content() const { return Q(request_.Content); }
QString ContentDialogBridge::primaryButtonText() const { return Q(request_.PrimaryButtonText); }
QString ContentDialogBridge::secondaryButtonText() const { return Q(request_.SecondaryButtonText.value_or("")); }
QString ContentDialogBridge::closeButtonText() const { return Q(request_.CloseButtonText.value_or("")); }
QString ContentDialogBridge::inputText() const { return request_.TextInput ? Q(request_.TextInput->Text) : QString(); }
QString ContentDialogBridge::placeholderText() const {
    return request_.TextInput ? Q(request_.TextInput->PlaceholderText) : QString();
}
QString ContentDialogBridge::errorText() const { return Q(errorText_); }

} // namespace Velmora::Views
