#pragma once
// moc cannot parse the standard library headers this brings in.
#ifndef Q_MOC_RUN
#include "Platform/Async/FireAndForget.h"
#endif
#include "Views/Navigation/Page.h"

namespace Velmora::Views {

// The about page: the copyright notice with the current year and the update check
// through the store. The check button is disabled while a check runs.
class AboutPage : public Velmora::Views::Page {
    Q_OBJECT
    QML_NAMED_ELEMENT(AboutPageLogic)
    QML_UNCREATABLE("Pages are created by a Frame.")
    Q_PROPERTY(QString copyrightText READ copyrightText CONSTANT)
    Q_PROPERTY(bool copyrightLinkAvailable READ copyrightLinkAvailable CONSTANT)
    Q_PROPERTY(QString versionText READ versionText CONSTANT)
    // The progress ring UpdateCheck is active exactly while this is true.
    Q_PROPERTY(bool updateCheckActive READ updateCheckActive NOTIFY updateCheckActiveChanged)

public:
    AboutPage();

    Platform::FireAndForget CheckUpdates_Click();
    Platform::FireAndForget CopyrightButton_Click();

    QString copyrightText() const { return copyrightText_; }
    bool copyrightLinkAvailable() const;
    QString versionText() const;
    bool updateCheckActive() const { return updateCheckActive_; }

    Q_INVOKABLE void checkUpdatesClicked();
    Q_INVOKABLE void copyrightClicked();

signals:
    void updateCheckActiveChanged();

private:
    void SetUpdateCheckActive(bool value);
    QString copyrightText_;
    bool updateCheckActive_ = true;
};

} // namespace Velmora::Views
