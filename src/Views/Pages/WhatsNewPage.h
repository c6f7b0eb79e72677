#pragma once
// moc cannot parse the standard library headers this brings in.
#ifndef Q_MOC_RUN
#include "Platform/Async/FireAndForget.h"
#endif
#include "Views/Navigation/Page.h"

#include <QStringList>

#include <string>

namespace Velmora::Views {

// The first page after an update: shows the packaged change log, remembers the version
// on continue and moves on to the main page.
class WhatsNewPage : public Velmora::Views::Page {
    Q_OBJECT
    QML_NAMED_ELEMENT(WhatsNewPageLogic)
    QML_UNCREATABLE("Pages are created by a Frame.")
    Q_PROPERTY(QString version READ version NOTIFY versionChanged)
    Q_PROPERTY(QStringList changes READ changes NOTIFY changesChanged)
    Q_PROPERTY(bool learnMoreAvailable READ learnMoreAvailable CONSTANT)

public:
    WhatsNewPage();

    void OnNavigatedTo(const std::any& parameter) override;
    Platform::FireAndForget ContinueButton_Click();
    Platform::FireAndForget LearnMoreButton_Click();

    const std::string& Version() const { return _version; }
    QString version() const { return QString::fromStdString(_version); }
    QStringList changes() const { return changes_; }
    bool learnMoreAvailable() const;

    Q_INVOKABLE void continueClicked();
    Q_INVOKABLE void learnMoreClicked();

signals:
    void versionChanged();
    void changesChanged();

private:
    Platform::FireAndForget LoadChanges();
    std::string _version;
    QStringList changes_;
};

} // namespace Velmora::Views
