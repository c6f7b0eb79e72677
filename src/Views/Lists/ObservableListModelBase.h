#pragma once
#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>

#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace Velmora::Views {

// The non-template part of ObservableListModel: the count property and the merging of row
// changes, so that all row changes of one dispatcher turn become one dataChanged signal.
class ObservableListModelBase : public QAbstractListModel {
    Q_OBJECT
    // Known to QML only as the base of the list models.
    QML_ANONYMOUS
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    explicit ObservableListModelBase(QObject* parent = nullptr);
    ~ObservableListModelBase() override;

    int count() const { return rowCount(); }

signals:
    void countChanged();

protected:
    // Notes that the row object changed in these roles; merged until the dispatcher's next turn.
    void QueueRowChange(const void* row, const QList<int>& roles);
    // Drops the notes (the rows were replaced).
    void DropRowChanges();
    // The first and last position of the given row objects (last -1: none of them is here).
    virtual std::pair<int, int> RangeOfRows(const std::unordered_set<const void*>& rows) const = 0;

private:
    void FlushRowChanges();
    std::unordered_set<const void*> changedRows_;
    QList<int> changedRoles_;
    bool flushQueued_ = false;
};

} // namespace Velmora::Views
