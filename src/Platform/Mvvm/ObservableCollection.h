#pragma once
#include "Platform/Mvvm/Event.h"

#include <cstddef>
#include <stdexcept>
#include <utility>
#include <vector>

namespace Velmora::Platform {

// What changed in an observable collection: Count items inserted at Index, Count items
// removed from Index (raised after the removal), or everything replaced (Reset).
struct CollectionChange {
    enum class Kind { Inserted, Removed, Reset };
    Kind Action = Kind::Reset;
    std::size_t Index = 0;
    std::size_t Count = 0;
};

// A list that tells its observers about insertions, removals and resets. View models hold it
// by shared_ptr, so "a new collection" is a new object and compares by reference. Rows are
// held as shared_ptr so each row stays one object wherever it is shown.
template <typename T>
class ObservableCollection {
public:
    using value_type = T;

    ObservableCollection() = default;
    explicit ObservableCollection(std::vector<T> items) : items_(std::move(items)) {}
    ObservableCollection(const ObservableCollection&) = delete;
    ObservableCollection& operator=(const ObservableCollection&) = delete;

    Event<const CollectionChange&> CollectionChanged;

    std::size_t Count() const { return items_.size(); }
    std::size_t size() const { return items_.size(); }
    bool empty() const { return items_.empty(); }
    const T& operator[](std::size_t index) const { return items_[index]; }
    const T& At(std::size_t index) const { return items_.at(index); }
    const std::vector<T>& Items() const { return items_; }
    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }

    void Add(T item) { Insert(items_.size(), std::move(item)); }

    void Insert(std::size_t index, T item) {
        if (index > items_.size()) throw std::out_of_range("Insert position is past the end of the collection.");
        items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(index), std::move(item));
        CollectionChanged.Raise({CollectionChange::Kind::Inserted, index, 1});
    }

    // Makes room for count items in all, so a list filled in many appends is not copied as
    // it grows (nor held twice while it is).
    void Reserve(std::size_t count) { items_.reserve(count); }

    // Appends several items with one notification.
    void AddRange(std::vector<T> items) {
        if (items.empty()) return;
        const auto first = items_.size();
        const auto count = items.size();
        for (auto& item : items) items_.push_back(std::move(item));
        CollectionChanged.Raise({CollectionChange::Kind::Inserted, first, count});
    }

    void RemoveAt(std::size_t index) {
        if (index >= items_.size()) throw std::out_of_range("Remove position is past the end of the collection.");
        items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(index));
        CollectionChanged.Raise({CollectionChange::Kind::Removed, index, 1});
    }

    // Removes count items from index on with one notification.
    void RemoveRange(std::size_t index, std::size_t count) {
        if (index > items_.size() || count > items_.size() - index)
            throw std::out_of_range("Remove range is past the end of the collection.");
        if (count == 0) return;
        const auto first = items_.begin() + static_cast<std::ptrdiff_t>(index);
        items_.erase(first, first + static_cast<std::ptrdiff_t>(count));
        // A list emptied in slices gives its storage back as it shrinks (each time a quarter
        // is left, so the copies add up to less than the list once).
        if (items_.size() < items_.capacity() / 4) items_.shrink_to_fit();
        CollectionChanged.Raise({CollectionChange::Kind::Removed, index, count});
    }

    // Removes the first item equal to the given one; false when there is none.
    bool Remove(const T& item) {
        for (std::size_t i = 0; i < items_.size(); ++i) {
            if (items_[i] == item) {
                RemoveAt(i);
                return true;
            }
        }
        return false;
    }

    // Also gives back the list's storage: an emptied long list would hold it until refilled.
    void Clear() {
        std::vector<T>().swap(items_);
        CollectionChanged.Raise({CollectionChange::Kind::Reset, 0, 0});
    }

    // Replaces every item with one notification.
    void Reset(std::vector<T> items) {
        items_ = std::move(items);
        CollectionChanged.Raise({CollectionChange::Kind::Reset, 0, 0});
    }

private:
    std::vector<T> items_;
};

} // namespace Velmora::Platform
