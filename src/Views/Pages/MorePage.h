#pragma once
// moc cannot parse the standard library headers this brings in.
#ifndef Q_MOC_RUN
#include "Platform/Async/FireAndForget.h"
#endif
#include "Views/Navigation/Page.h"

namespace Velmora::Views {

// Links to the maker's other offerings. A button whose address is not configured as an
// absolute address is disabled (its click could only fail).
class MorePage : public Velmora::Views::Page {
    Q_OBJECT
    QML_NAMED_ELEMENT(MorePageLogic)
    QML_UNCREATABLE("Pages are created by a Frame.")
    Q_PROPERTY(bool androidVersionAvailable READ androidVersionAvailable CONSTANT)
    Q_PROPERTY(bool pdfEditorAvailable READ pdfEditorAvailable CONSTANT)
    Q_PROPERTY(bool blogAvailable READ blogAvailable CONSTANT)

public:
    MorePage() = default;

    Platform::FireAndForget GetAndroidVersionButton_Click();
    Platform::FireAndForget GetPDFEditorButton_Click();
    Platform::FireAndForget SeeBlogButton_Click();

    bool androidVersionAvailable() const;
    bool pdfEditorAvailable() const;
    bool blogAvailable() const;

    Q_INVOKABLE void getAndroidVersionClicked();
    Q_INVOKABLE void getPDFEditorClicked();
    Q_INVOKABLE void seeBlogClicked();
};

} // namespace Velmora::Views
