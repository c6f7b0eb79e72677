#pragma once
#include "Platform/Mvvm/ObservableCollection.h"
#include "Platform/Mvvm/ObservableObject.h"
#include "Views/Lists/ObservableListModelBase.h"
#include "Views/Navigation/Guarded.h"

#include <algorithm>
#include <memory>
#include <type_traits>
#include <unordered_set>
#include <utility>
#include <vector>

namespace Velmora::Views {

// A list model over an ObservableCollection of shared rows, generic in the row type.
// Roles describes the rows:
//   using Row = ...;
//   static QHash<int, QByteArray> Names();
//   static QVariant Data(const std::shared_ptr<Row>&, int role);
//   static bool SetData(const std::shared_ptr<Row>&, int role, const QVariant&);
//   static constexpr bool RowsNotify;                            // rows raise property-changed
//   static QList<int> RolesOf(const std::string& propertyName);  // roles of a notifying property
//   static auto& SharedRowChanges();  // optional: one event all rows of the thread raise
//                                     // (row, property name), in place of an event per row
// Insertions and removals become row signals, a new collection a reset. Observable rows are
// watched: their property changes become dataChanged, merged per dispatcher turn.
// The model keeps its own copy of the row list, because the collection reports a change
// after making it and Qt wants to be told before.
// The template adds no meta-object of its own (it has no Q_OBJECT): a derived model's
// meta-object follows ObservableListModelBase's directly, so the derived models show moc
// that class as their base, which gives QML's type file a base it knows.
template <typename Roles>
class ObservableListModel : public ObservableListModelBase {
public:
    using Row = typename Roles::Row;
    using RowPtr = std::shared_ptr<Row>;
    using Collection = Platform::ObservableCollection<RowPtr>;
    // Rows whose property changes the model watches (the others never notify).
    static constexpr bool Observable = Roles::RowsNotify;
    // Rows that raise one event shared by all rows instead of one each: the model watches
    // that event once, not each row.
    static constexpr bool SharedChanges = requires { Roles::SharedRowChanges(); };
    static_assert(!Observable || SharedChanges || std::is_base_of_v<Platform::ObservableObject, Row>);
    static constexpr bool WatchesEachRow = Observable && !SharedChanges;

    explicit ObservableListModel(QObject* parent = nullptr) : ObservableListModelBase(parent) {
        if constexpr (Observable && SharedChanges)
            sharedChangesToken_ = Roles::SharedRowChanges().Subscribe([this](const Row* sender, const std::string& name) {
                if (!collection_) return;
                const auto roles = Roles::RolesOf(name);
                if (!roles.isEmpty()) QueueRowChange(sender, roles);
            });
    }
    ~ObservableListModel() override {
        if constexpr (Observable && SharedChanges) Roles::SharedRowChanges().Unsubscribe(sharedChangesToken_);
        Detach();
    }

    // Shows the collection (null: none). A new collection resets the model, unless the rows
    // shown before or after are none: then it is a removal or insertion of rows (or nothing),
    // so a view keeps its delegates for reuse instead of destroying and making them anew.
    void SetCollection(std::shared_ptr<Collection> collection) {
        if (collection == collection_) return;
        const auto before = static_cast<int>(rows_.size());
        const auto after = collection ? static_cast<int>(collection->size()) : 0;
        const bool reset = before > 0 && after > 0;
        if (reset) beginResetModel();
        else if (before > 0) beginRemoveRows({}, 0, before - 1);
        Detach();
        if (!reset && before > 0) endRemoveRows();
        if (!reset && after > 0) beginInsertRows({}, 0, after - 1);
        collection_ = std::move(collection);
        if (collection_) {
            rows_ = collection_->Items();
            WatchRows(0, rows_.size());
            collectionToken_ = collection_->CollectionChanged.Subscribe(
                [this](const Platform::CollectionChange& change) { Guarded([&] { OnCollectionChanged(change); }); });
        }
        if (reset) endResetModel();
        else if (after > 0) endInsertRows();
    }
    const std::shared_ptr<Collection>& GetCollection() const { return collection_; }

    RowPtr RowAt(int row) const {
        return row >= 0 && row < static_cast<int>(rows_.size()) ? rows_[static_cast<std::size_t>(row)] : nullptr;
    }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override {
        return parent.isValid() ? 0 : static_cast<int>(rows_.size());
    }
    QVariant data(const QModelIndex& index, int role) const override {
        QVariant value;
        if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) return value;
        Guarded([&] { value = Roles::Data(rows_[static_cast<std::size_t>(index.row())], role); });
        return value;
    }
    // Written by delegates on user action only (a check box's toggled signal).
    bool setData(const QModelIndex& index, const QVariant& value, int role) override {
        bool done = false;
        if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) return false;
        Guarded([&] { done = Roles::SetData(rows_[static_cast<std::size_t>(index.row())], role, value); });
        // Observable rows report the change themselves (merged per turn); others do not.
        if (done && !Observable) emit dataChanged(index, index, {role});
        return done;
    }
    QHash<int, QByteArray> roleNames() const override { return Roles::Names(); }

protected:
    // One pass over the rows at each merged change, instead of an index of every row kept
    // (and rebuilt after each insertion) for it.
    std::pair<int, int> RangeOfRows(const std::unordered_set<const void*>& changed) const override {
        int first = -1, last = -1;
        if (changed.empty()) return {first, last};
        // A few changed rows are compared directly; many are looked up.
        std::vector<const void*> few;
        if (changed.size() <= 8) few.assign(changed.begin(), changed.end());
        for (std::size_t i = 0; i < rows_.size(); ++i) {
            const void* row = rows_[i].get();
            const bool hit = few.empty() ? changed.contains(row) : std::find(few.begin(), few.end(), row) != few.end();
            if (!hit) continue;
            if (first < 0) first = static_cast<int>(i);
            last = static_cast<int>(i);
        }
        return {first, last};
    }

private:
    void OnCollectionChanged(const Platform::CollectionChange& change) {
        const auto& items = collection_->Items();
        switch (change.Action) {
        case Platform::CollectionChange::Kind::Inserted: {
            if (change.Count == 0) return;
            const auto first = change.Index;
            beginInsertRows({}, static_cast<int>(first), static_cast<int>(first + change.Count - 1));
            // The copy grows as the collection did: room made for a long fill is made here too.
            if (rows_.capacity() < items.capacity()) rows_.reserve(items.capacity());
            rows_.insert(rows_.begin() + static_cast<std::ptrdiff_t>(first), items.begin() + static_cast<std::ptrdiff_t>(first),
                         items.begin() + static_cast<std::ptrdiff_t>(first + change.Count));
            if constexpr (WatchesEachRow)
                tokens_.insert(tokens_.begin() + static_cast<std::ptrdiff_t>(first), change.Count, 0);
            WatchRows(first, change.Count);
            endInsertRows();
            break;
        }
        case Platform::CollectionChange::Kind::Removed: {
            if (change.Count == 0) return;
            const auto first = change.Index;
            beginRemoveRows({}, static_cast<int>(first), static_cast<int>(first + change.Count - 1));
            UnwatchRows(first, change.Count);
            rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(first),
                        rows_.begin() + static_cast<std::ptrdiff_t>(first + change.Count));
            if constexpr (WatchesEachRow)
                tokens_.erase(tokens_.begin() + static_cast<std::ptrdiff_t>(first),
                              tokens_.begin() + static_cast<std::ptrdiff_t>(first + change.Count));
            // The copy gives its storage back as the collection does.
            if (rows_.size() < rows_.capacity() / 4) {
                rows_.shrink_to_fit();
                tokens_.shrink_to_fit();
            }
            endRemoveRows();
            break;
        }
        case Platform::CollectionChange::Kind::Reset: {
            // As with a new collection: emptied or filled from empty, it is a removal or an
            // insertion, so the view keeps its delegates.
            const auto before = static_cast<int>(rows_.size());
            const auto after = static_cast<int>(items.size());
            const bool reset = before > 0 && after > 0;
            if (reset) beginResetModel();
            else if (before > 0) beginRemoveRows({}, 0, before - 1);
            else if (after > 0) beginInsertRows({}, 0, after - 1);
            else return;
            UnwatchRows(0, rows_.size());
            DropRowChanges();
            // Copied to a fitting size: an emptied list keeps no storage of the rows it had.
            std::vector<RowPtr>(items).swap(rows_);
            decltype(tokens_)().swap(tokens_);
            WatchRows(0, rows_.size());
            if (reset) endResetModel();
            else if (before > 0) endRemoveRows();
            else endInsertRows();
            break;
        }
        }
    }

    void WatchRows(std::size_t first, std::size_t count) {
        if constexpr (WatchesEachRow) {
            if (tokens_.size() < rows_.size()) tokens_.resize(rows_.size(), 0);
            for (std::size_t i = first; i < first + count; ++i) {
                const auto& row = rows_[i];
                if (!row) continue;
                tokens_[i] = row->PropertyChanged.Subscribe([this](Platform::ObservableObject* sender, const std::string& name) {
                    const auto roles = Roles::RolesOf(name);
                    if (!roles.isEmpty()) QueueRowChange(static_cast<const Row*>(sender), roles);
                });
            }
        } else {
            (void)first;
            (void)count;
        }
    }
    void UnwatchRows(std::size_t first, std::size_t count) {
        if constexpr (WatchesEachRow) {
            for (std::size_t i = first; i < first + count && i < tokens_.size(); ++i)
                if (rows_[i]) rows_[i]->PropertyChanged.Unsubscribe(tokens_[i]);
        } else {
            (void)first;
            (void)count;
        }
    }
    void Detach() {
        if (collection_) collection_->CollectionChanged.Unsubscribe(collectionToken_);
        UnwatchRows(0, rows_.size());
        DropRowChanges();
        std::vector<RowPtr>().swap(rows_);
        decltype(tokens_)().swap(tokens_);
        collection_.reset();
    }

    std::shared_ptr<Collection> collection_;
    std::vector<RowPtr> rows_;
    std::vector<typename Platform::Event<Platform::ObservableObject*, const std::string&>::Token> tokens_;
    typename Platform::Event<const Platform::CollectionChange&>::Token collectionToken_ = 0;
    Platform::Event<>::Token sharedChangesToken_ = 0;
};

} // namespace Velmora::Views
