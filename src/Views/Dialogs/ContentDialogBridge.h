#pragma once
#include "Platform/Async/TaskCompletionSource.h"
#include "Platform/Dialogs/IDialogHost.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace Velmora::Views {

// Binds the window's content dialog to the platform dialog host: Show() fills the texts
// and asks the QML dialog to open; the button the user takes completes the awaiting task.
// While it exists it is the process's dialog host.
class ContentDialogBridge : public QObject, public Platform::IDialogHost {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString title READ title NOTIFY requestChanged)
    Q_PROPERTY(QString content READ content NOTIFY requestChanged)
    Q_PROPERTY(QString primaryButtonText READ primaryButtonText NOTIFY requestChanged)
    Q_PROPERTY(QString secondaryButtonText READ secondaryButtonText NOTIFY requestChanged)
    Q_PROPERTY(QString closeButtonText READ closeButtonText NOTIFY requestChanged)
    Q_PROPERTY(bool hasSecondaryButton READ hasSecondaryButton NOTIFY requestChanged)
    Q_PROPERTY(bool hasCloseButton READ hasCloseButton NOTIFY requestChanged)
    // 0 none, 1 primary, 2 secondary, 3 close: the button that Enter takes.
    Q_PROPERTY(int defaultButton READ defaultButton NOTIFY requestChanged)
    // The optional text entry: its first text, its placeholder and the error line of the
    // last refused primary click.
    Q_PROPERTY(bool hasTextInput READ hasTextInput NOTIFY requestChanged)
    Q_PROPERTY(QString inputText READ inputText NOTIFY requestChanged)
    Q_PROPERTY(QString placeholderText READ placeholderText NOTIFY requestChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY errorTextChanged)

public:
    explicit ContentDialogBridge(QObject* parent = nullptr);
    ~ContentDialogBridge() override;

    Platform::Task<Platform::ContentDialogResult> Show(const Platform::ContentDialogRequest& request) override;

    QString title() const;
    QString content() const;
    QString primaryButtonText() const;
    QString secondaryButtonText() const;
    QString closeButtonText() const;
    bool hasSecondaryButton() const { return request_.SecondaryButtonText.has_value(); }
    bool hasCloseButton() const { return request_.CloseButtonText.has_value(); }
    int defaultButton() const { return static_cast<int>(request_.DefaultButton); }
    bool hasTextInput() const { return request_.TextInput.has_value(); }
    QString inputText() const;
    QString placeholderText() const;
    QString errorText() const;

    // The user's answer: 0 none (close button or dismissed), 1 primary, 2 secondary, with
    // the entry's text. Only the first answer to a shown dialog counts. False when the
    // dialog refuses a primary click and stays open (errorText then tells why).
    Q_INVOKABLE bool answer(int result, const QString& text = QString());

signals:
    void requestChanged();
    void errorTextChanged();
    void showRequested();

private:
    Platform::ContentDialogRequest request_;
    std::string errorText_;
    std::optional<Platform::TaskCompletionSource<Platform::ContentDialogResult>> pending_;
};

} // namespace Velmora::Views
