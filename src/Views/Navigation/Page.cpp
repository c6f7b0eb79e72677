/*
 * Supplies empty arrival hooks, so a page class overrides just the ones it needs.
 */
#include "Views/Navigation/Page.h"

#include "Views/Navigation/Frame.h"

namespace Velmora::Views {

Page::Page(QObject* parent) : QObject(parent) {}
Page::~Page() = default;

Frame* Page::frame() const { return frame_; }

void Page::OnNavigatedTo(const std::any&) {}
void Page::OnDataContextChanged() {}

} // namespace Velmora::Views
