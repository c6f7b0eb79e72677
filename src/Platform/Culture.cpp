#include "Platform/Culture.h"

#include <QCollator>
#include <QLocale>
#include <QString>

#include <algorithm>
#include <mutex>
#include <numeric>
#include <optional>
#include <thread>
#include <unordered_map>

namespace Velmora::Platform {

namespace {
std::mutex& M() {
    static std::mutex m;
    return m;
}
QString& Override() {
    static QString name;
    return name;
}
QLocale CurrentLocale() {
    std::lock_guard lock(M());
    if (!Override().isEmpty()) return QLocale(Override());
    return QLocale::system();
}
} // namespace

int Culture::Compare(const std::string& a, const std::string& b) {
    // One collator per thread: QCollator is not safe to share across threads.
    thread_local QCollator collator;
    thread_local QString collatorLocale;
    auto locale = CurrentLocale();
    if (collatorLocale != locale.name()) {
        collator = QCollator(locale);
        collatorLocale = locale.name();
    }
    return collator.compare(QString::fromUtf8(a.data(), static_cast<qsizetype>(a.size())),
                            QString::fromUtf8(b.data(), static_cast<qsizetype>(b.size())));
}

namespace {

// One slice of the texts to rank: its distinct texts, each converted and keyed once, in the
// culture's order.
struct RankedSlice {
    std::vector<std::uint32_t> Which; // per text of the slice: its distinct text
    std::vector<QString> Converted;   // the C culture: the texts themselves are compared
    std::vector<std::optional<QCollatorSortKey>> Keys; // else: none for an empty text
    std::vector<std::uint32_t> Order;  // the distinct texts in order
    std::vector<std::uint32_t> RankOf; // per distinct text: its rank among all slices
};

// compare(a, b) of distinct text i of slice a and j of slice b, as Culture::Compare.
int CompareRanked(const QCollator& collator, bool linguistic, const RankedSlice& a, std::uint32_t i, const RankedSlice& b,
                  std::uint32_t j) {
    if (!linguistic) return collator.compare(a.Converted[i], b.Converted[j]);
    // A linguistic sort key compares as the collator does. An empty text sorts before every
    // other, even one of characters the collator ignores, whose key is an empty text's key.
    const auto& x = a.Keys[i];
    const auto& y = b.Keys[j];
    if (!x || !y) return int(bool(x)) - int(bool(y));
    return x->compare(*y);
}

void RankSlice(const QLocale& locale, bool linguistic, std::span<const std::string_view> texts, RankedSlice& slice) {
    std::vector<std::string_view> distinct;
    {
        std::unordered_map<std::string_view, std::uint32_t> index;
        index.reserve(texts.size());
        slice.Which.resize(texts.size());
        for (std::size_t i = 0; i < texts.size(); ++i) {
            const auto [it, added] = index.try_emplace(texts[i], static_cast<std::uint32_t>(distinct.size()));
            if (added) distinct.push_back(texts[i]);
            slice.Which[i] = it->second;
        }
    }
    const QCollator collator(locale);
    slice.Converted.reserve(distinct.size());
    for (const auto text : distinct)
        slice.Converted.push_back(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    if (linguistic) {
        slice.Keys.resize(distinct.size());
        for (std::size_t i = 0; i < distinct.size(); ++i)
            if (!slice.Converted[i].isEmpty()) slice.Keys[i] = collator.sortKey(slice.Converted[i]);
        slice.Converted = {};
    }
    slice.Order.resize(distinct.size());
    std::iota(slice.Order.begin(), slice.Order.end(), 0u);
    std::sort(slice.Order.begin(), slice.Order.end(), [&](std::uint32_t a, std::uint32_t b) {
        return CompareRanked(collator, linguistic, slice, a, slice, b) < 0;
    });
    slice.RankOf.resize(distinct.size());
}

} // namespace

std::vector<std::uint32_t> Culture::Ranks(std::span<const std::string_view> texts) {
    const auto locale = CurrentLocale();
    const bool linguistic = locale.language() != QLocale::C;
    // Slices of the texts are ranked by threads of their own, then merged in order.
    constexpr std::size_t SliceTexts = 32768;
    const std::size_t slices =
        std::clamp<std::size_t>(texts.size() / SliceTexts, 1, std::clamp(std::thread::hardware_concurrency(), 1u, 8u));
    std::vector<RankedSlice> ranked(slices);
    const auto sliceOf = [&](std::size_t s) {
        const auto first = texts.size() * s / slices;
        return texts.subspan(first, texts.size() * (s + 1) / slices - first);
    };
    {
        std::vector<std::jthread> threads;
        for (std::size_t s = 1; s < slices; ++s)
            threads.emplace_back([&, s] { RankSlice(locale, linguistic, sliceOf(s), ranked[s]); });
        RankSlice(locale, linguistic, sliceOf(0), ranked[0]);
    }
    // The slices' next texts in a heap, the one that sorts first on top; texts that compare
    // equal come off one after another and share a rank.
    const QCollator collator(locale);
    std::vector<std::pair<std::uint32_t, std::uint32_t>> heap; // (slice, place in its order)
    const auto after = [&](const auto& a, const auto& b) {
        const auto& x = ranked[a.first];
        const auto& y = ranked[b.first];
        return CompareRanked(collator, linguistic, x, x.Order[a.second], y, y.Order[b.second]) > 0;
    };
    for (std::uint32_t s = 0; s < slices; ++s)
        if (!ranked[s].Order.empty()) heap.emplace_back(s, 0);
    std::make_heap(heap.begin(), heap.end(), after);
    std::uint32_t rank = 0;
    std::optional<std::pair<std::uint32_t, std::uint32_t>> previous;
    while (!heap.empty()) {
        std::pop_heap(heap.begin(), heap.end(), after);
        const auto top = heap.back();
        if (previous && after(top, *previous)) ++rank;
        auto& slice = ranked[top.first];
        slice.RankOf[slice.Order[top.second]] = rank;
        previous = top;
        if (top.second + 1 < slice.Order.size()) {
            heap.back().second = top.second + 1;
            std::push_heap(heap.begin(), heap.end(), after);
        } else {
            heap.pop_back();
        }
    }
    std::vector<std::uint32_t> ranks(texts.size());
    std::size_t i = 0;
    for (const auto& slice : ranked)
        for (const auto which : slice.Which) ranks[i++] = slice.RankOf[which];
    return ranks;
}

std::string Culture::DecimalSeparator() { return CurrentLocale().decimalPoint().toStdString(); }

void Culture::SetCurrentForTests(const std::string& name) {
    std::lock_guard lock(M());
    Override() = QString::fromStdString(name);
}

} // namespace Velmora::Platform
