#pragma once
#include "Views/Navigation/Page.h"

namespace Velmora::Views {

// Help for when something goes wrong; no handlers of its own.
class SupportPage : public Velmora::Views::Page {
    Q_OBJECT
    QML_NAMED_ELEMENT(SupportPageLogic)
    QML_UNCREATABLE("Pages are created by a Frame.")

public:
    SupportPage() = default;
};

} // namespace Velmora::Views
