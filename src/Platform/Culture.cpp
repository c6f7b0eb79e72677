#include "Platform/Culture.h"

#include <QCollator>
#include <QLocale>
#include <QString>

#include <algorithm>
#include <functional>
#include <mutex>
#include <numeric>
#include <optional>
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

std::vector<std::uint32_t> Culture::Ranks(std::span<const std::string_view> texts) {
    // The distinct texts, each once, and which one every text is.
    std::vector<std::uint32_t> which(texts.size());
    std::vector<std::string_view> distinct;
    {
        std::unordered_map<std::string_view, std::uint32_t> index;
        index.reserve(texts.size());
        for (std::size_t i = 0; i < texts.size(); ++i) {
            const auto [it, added] = index.try_emplace(texts[i], static_cast<std::uint32_t>(distinct.size()));
            if (added) distinct.push_back(texts[i]);
            which[i] = it->second;
        }
    }
    const auto locale = CurrentLocale();
    const QCollator collator(locale);
    std::vector<QString> converted;
    converted.reserve(distinct.size());
    for (const auto text : distinct) converted.push_back(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    std::vector<std::uint32_t> order(distinct.size());
    std::iota(order.begin(), order.end(), 0u);
    // compare(a, b) of the distinct texts a and b, by their places in distinct.
    std::function<int(std::uint32_t, std::uint32_t)> compare;
    std::vector<std::optional<QCollatorSortKey>> keys;
    if (locale.language() == QLocale::C) {
        // The C culture's keys are not its comparison: its texts are compared themselves.
        compare = [&](std::uint32_t a, std::uint32_t b) { return collator.compare(converted[a], converted[b]); };
    } else {
        // A linguistic sort key compares as the collator does. An empty text sorts before
        // every other, even one of characters the collator ignores, whose key is an empty
        // text's key.
        keys.resize(distinct.size());
        for (std::size_t i = 0; i < distinct.size(); ++i)
            if (!converted[i].isEmpty()) keys[i] = collator.sortKey(converted[i]);
        converted = {};
        compare = [&](std::uint32_t a, std::uint32_t b) {
            if (!keys[a] || !keys[b]) return int(bool(keys[a])) - int(bool(keys[b]));
            return keys[a]->compare(*keys[b]);
        };
    }
    std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) { return compare(a, b) < 0; });
    std::vector<std::uint32_t> rankOf(distinct.size());
    std::uint32_t rank = 0;
    for (std::size_t i = 0; i < order.size(); ++i) {
        if (i > 0 && compare(order[i - 1], order[i]) != 0) ++rank;
        rankOf[order[i]] = rank;
    }
    for (auto& w : which) w = rankOf[w];
    return which;
}

std::string Culture::DecimalSeparator() { return CurrentLocale().decimalPoint().toStdString(); }

void Culture::SetCurrentForTests(const std::string& name) {
    std::lock_guard lock(M());
    Override() = QString::fromStdString(name);
}

} // namespace Velmora::Platform
