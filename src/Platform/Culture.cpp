#include "Platform/Culture.h"

#include <QCollator>
#include <QLocale>
#include <QString>
#include <QStringView>

#include <algorithm>
#include <mutex>
#include <numeric>
#include <thread>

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

// Runs part(i) for i in [0, parts) on as many threads, this one included.
template <class Part>
void InParallel(std::size_t parts, const Part& part) {
    std::vector<std::jthread> threads;
    threads.reserve(parts > 0 ? parts - 1 : 0);
    for (std::size_t i = 1; i < parts; ++i) threads.emplace_back([&part, i] { part(i); });
    if (parts > 0) part(0);
}

} // namespace

std::vector<std::uint32_t> Culture::Ranks(std::span<const std::string_view> texts) {
    const auto locale = CurrentLocale();
    // Every text converted once, back to back in one buffer: the threads below compare views
    // of it and allocate nothing per text (memory a helper thread allocates stays with it).
    std::vector<char16_t> units;
    std::vector<std::size_t> starts(texts.size() + 1, 0);
    {
        std::size_t bytes = 0;
        for (const auto text : texts) bytes += text.size();
        units.reserve(bytes); // a UTF-8 byte never makes more than one UTF-16 unit
        QString converted;
        for (std::size_t i = 0; i < texts.size(); ++i) {
            converted = QString::fromUtf8(texts[i].data(), static_cast<qsizetype>(texts[i].size()));
            units.insert(units.end(), converted.utf16(), converted.utf16() + converted.size());
            starts[i + 1] = units.size();
        }
    }
    const auto view = [&](std::uint32_t i) {
        return QStringView(units.data() + starts[i], static_cast<qsizetype>(starts[i + 1] - starts[i]));
    };
    // Slices of the texts are sorted by threads of their own, then merged pairwise; at most
    // half the processors, so the window's thread keeps its share on a busy machine.
    constexpr std::size_t SliceTexts = 16384;
    const std::size_t slices =
        std::clamp<std::size_t>(texts.size() / SliceTexts, 1, std::clamp(std::thread::hardware_concurrency() / 2, 1u, 4u));
    std::vector<std::uint32_t> order(texts.size());
    std::iota(order.begin(), order.end(), 0u);
    std::vector<std::size_t> bounds(slices + 1);
    for (std::size_t s = 0; s <= slices; ++s) bounds[s] = texts.size() * s / slices;
    InParallel(slices, [&](std::size_t s) {
        const QCollator collator(locale);
        std::sort(order.begin() + static_cast<std::ptrdiff_t>(bounds[s]), order.begin() + static_cast<std::ptrdiff_t>(bounds[s + 1]),
                  [&](std::uint32_t a, std::uint32_t b) { return collator.compare(view(a), view(b)) < 0; });
    });
    std::vector<std::uint32_t> merged(texts.size());
    for (std::size_t width = 1; width < slices; width *= 2) {
        const std::size_t pairs = (slices + 2 * width - 1) / (2 * width);
        InParallel(pairs, [&](std::size_t p) {
            const QCollator collator(locale);
            const auto first = bounds[2 * width * p];
            const auto middle = bounds[std::min(slices, 2 * width * p + width)];
            const auto last = bounds[std::min(slices, 2 * width * (p + 1))];
            const auto at = [&](std::size_t i) { return order.begin() + static_cast<std::ptrdiff_t>(i); };
            std::merge(at(first), at(middle), at(middle), at(last), merged.begin() + static_cast<std::ptrdiff_t>(first),
                       [&](std::uint32_t a, std::uint32_t b) { return collator.compare(view(a), view(b)) < 0; });
        });
        order.swap(merged);
    }
    merged = {};
    // Texts that compare equal are next to each other now and share a rank: where a text
    // differs from the one before it, the rank steps up.
    std::vector<std::uint32_t> ranks(texts.size());
    std::vector<std::uint32_t> steps(slices, 0);
    InParallel(slices, [&](std::size_t s) {
        const QCollator collator(locale);
        for (auto k = std::max<std::size_t>(bounds[s], 1); k < bounds[s + 1]; ++k) {
            const bool step = collator.compare(view(order[k - 1]), view(order[k])) != 0;
            ranks[order[k]] = step ? 1 : 0;
            steps[s] += step ? 1 : 0;
        }
    });
    std::vector<std::uint32_t> base(slices, 0);
    for (std::size_t s = 1; s < slices; ++s) base[s] = base[s - 1] + steps[s - 1];
    InParallel(slices, [&](std::size_t s) {
        std::uint32_t rank = base[s];
        for (auto k = bounds[s]; k < bounds[s + 1]; ++k) {
            if (k > 0) rank += ranks[order[k]];
            ranks[order[k]] = rank;
        }
    });
    return ranks;
}

std::string Culture::DecimalSeparator() { return CurrentLocale().decimalPoint().toStdString(); }

void Culture::SetCurrentForTests(const std::string& name) {
    std::lock_guard lock(M());
    Override() = QString::fromStdString(name);
}

} // namespace Velmora::Platform
