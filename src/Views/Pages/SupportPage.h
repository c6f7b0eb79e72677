#pragma once
#include "Views/Navigation/Page.h"

namespace Velmora::Views {

// Help for when something goes wrong; no handlers of its own. It shows where the log is.
class SupportPage : public Velmora::Views::Page {
    Q_OBJECT
    QML_NAMED_ELEMENT(SupportPageLogic)
    QML_UNCREATABLE("Pages are created by a Frame.")
    // The program's data folder, which holds the log file.
    Q_PROPERTY(QString logFolder READ logFolder CONSTANT)

public:
    SupportPage() = default;
    QString logFolder() const;
};

} // namespace Velmora::Views
