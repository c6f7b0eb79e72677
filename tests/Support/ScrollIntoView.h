#pragma once
#include <QPointF>
#include <QQuickItem>
#include <QVariant>

#include <algorithm>

namespace Velmora::Tests {

// Scrolls the nearest flickable around the item so the item sits in its middle, as a user
// scrolls to a control below the fold before clicking it.
inline void ScrollIntoView(QQuickItem* item) {
    if (!item) return;
    for (auto* p = item->parentItem(); p; p = p->parentItem()) {
        if (!p->inherits("QQuickFlickable")) continue;
        auto* content = p->property("contentItem").value<QQuickItem*>();
        const qreal y = item->mapToItem(content, QPointF(0, 0)).y();
        const qreal maxY = std::max<qreal>(0, p->property("contentHeight").toReal() - p->height());
        p->setProperty("contentY", std::clamp<qreal>(y - p->height() / 2, 0, maxY));
        return;
    }
}

} // namespace Velmora::Tests
