#pragma once
#include "App/IRootFrame.h"

#include <QPointer>

namespace Velmora::Views {
class Frame;
}

namespace Velmora::App {

// The window's page frame (Main.qml's "rootFrame") as the launch activation uses it.
class RootFrame : public IRootFrame {
public:
    explicit RootFrame(Views::Frame* frame);

    bool IsEmpty() const override;
    void NavigateToWhatsNew(const std::string& version) override;
    void NavigateToMainPage(const std::string& arguments) override;

private:
    QPointer<Views::Frame> frame_;
};

} // namespace Velmora::App
