/*
 * Gathers changed rows and roles, then reports them from one posted flush. Row insertions,
 * removals and resets also drive the count property's signal.
 */
#include "Views/Lists/ObservableListModelBase.h"

#include "Platform/Async/Dispatcher.h"
#include "Views/Navigation/Guarded.h"

#include <QPointer>


namespace Velmora::Views {

ObservableListModelBase::ObservableListModelBase(QObject* parent) : QAbstractListModel(parent) {
    connect(this, &QAbstractItemModel::rowsInserted, this, &ObservableListModelBase::countChanged);
    connect(this, &QAbstractItemModel::rowsRemoved, this, &ObservableListModelBase::countChanged);
    connect(this, &QAbstractItemModel::modelReset, this, &ObservableListModelBase::countChanged);
}

ObservableListModelBase::~ObservableListModelBase() = default;

void ObservableListModelBase::QueueRowChange(const void* row, const QList<int>& roles) {
    changedRows_.insert(row);
    for (int role : roles)
        if (!changedRoles_.contains(role)) changedRoles_.append(role);
    // Later notes join the batch whose flush is already posted.
    if (flushQueued_) return;
    flushQueued_ = true;
    QPointer<ObservableListModelBase> self(this);
    Platform::Dispatcher::Current().Post([self] {
        if (self) Guarded([&] { self->FlushRowChanges(); });
    });
}

// The queued flag stays set because the posted flush still comes; it finds no rows and returns.
void ObservableListModelBase::DropRowChanges() {
    changedRows_.clear();
    changedRoles_.clear();
}

void ObservableListModelBase::FlushRowChanges() {
    flushQueued_ = false;
    if (changedRows_.empty()) return;
    // Rows removed meanwhile, or never shown here, are not found.
    const auto [first, last] = RangeOfRows(changedRows_);
    // Copied and cleared before emitting, so changes made by a handler start a new batch.
    const auto roles = changedRoles_;
    DropRowChanges();
    // Changes in rows 2 and 7 are sent as the range 2 to 7.
    if (last >= 0) emit dataChanged(index(first), index(last), roles);
}

} // namespace Velmora::Views
