#include "App/RootFrame.h"

#include "Views/Navigation/Frame.h"

#include <stdexcept>

namespace Velmora::App {

RootFrame::RootFrame(Views::Frame* frame) : frame_(frame) {
    if (!frame_) throw std::runtime_error("The main window has no page frame.");
}

bool RootFrame::IsEmpty() const { return !frame_ || !frame_->currentPage(); }

// A page that fails to load has been raised by the frame; the launch goes on.
void RootFrame::NavigateToWhatsNew(const std::string& version) {
    if (frame_) frame_->Navigate("WhatsNewPage", version);
}

void RootFrame::NavigateToMainPage(const std::string& arguments) {
    if (frame_) frame_->Navigate("MainPage", arguments);
}

} // namespace Velmora::App
