#include "Platform/Culture.h"

#include <QCollator>
#include <QLocale>
#include <QString>
#include <QStringView>

#include <algorithm>
#include <cstring>
#include <limits>
#include <stdexcept>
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
    return Ranks(texts.size(), [texts](std::size_t i) { return texts[i]; });
}

std::vector<std::uint32_t> Culture::Ranks(std::size_t count, const std::function<std::string_view(std::size_t)>& textOf) {
    const auto locale = CurrentLocale();
    // Slices of the texts are converted and sorted by threads of their own, then merged in
    // pairs, each merge shared by the threads; at most half the processors, so the window's
    // thread keeps its share on a busy machine.
    constexpr std::size_t SliceTexts = 16384;
    const std::size_t threads = std::clamp<std::size_t>(std::thread::hardware_concurrency() / 2, 1, 8);
    const std::size_t slices = std::clamp<std::size_t>(count / SliceTexts, 1, threads);
    std::vector<std::size_t> bounds(slices + 1);
    for (std::size_t s = 0; s <= slices; ++s) bounds[s] = count * s / slices;
    // Every text is held once, back to back in one buffer: a text of ASCII only as its bytes
    // (its conversion gives a unit per byte), any other as its converted units. Each one's
    // size is found first, so that every slice writes straight into its place. Where texts
    // are compared they are copied out into two buffers of the comparing thread, the ASCII
    // ones widened, so the buffer is half the size for most names.
    std::vector<std::uint8_t> ascii(count, 0);
    std::vector<std::uint32_t> starts(count + 1, 0); // in bytes
    InParallel(slices, [&](std::size_t s) {
        for (auto i = bounds[s]; i < bounds[s + 1]; ++i) {
            const auto text = textOf(i);
            ascii[i] = std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
            starts[i + 1] = static_cast<std::uint32_t>(
                ascii[i] ? text.size() : 2 * QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).size());
        }
    });
    std::uint64_t total = 0;
    for (std::size_t i = 1; i <= count; ++i) {
        total += starts[i];
        if (total > std::numeric_limits<std::uint32_t>::max()) throw std::length_error("The names are too long to sort together.");
        starts[i] = static_cast<std::uint32_t>(total);
    }
    std::vector<char> held(total);
    InParallel(slices, [&](std::size_t s) {
        for (auto i = bounds[s]; i < bounds[s + 1]; ++i) {
            const auto text = textOf(i);
            if (ascii[i]) {
                std::copy(text.begin(), text.end(), held.begin() + starts[i]);
            } else {
                const auto converted = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
                std::memcpy(held.data() + starts[i], converted.utf16(), 2 * static_cast<std::size_t>(converted.size()));
            }
        }
    });
    struct Widened {
        std::vector<char16_t> Left, Right;
    };
    const auto view = [&](std::uint32_t i, std::vector<char16_t>& buffer) {
        const auto* at = held.data() + starts[i];
        const std::size_t bytes = starts[i + 1] - starts[i];
        const auto units = ascii[i] ? bytes : bytes / 2;
        if (buffer.size() < units) buffer.resize(units);
        if (ascii[i])
            std::transform(at, at + bytes, buffer.begin(), [](char c) { return static_cast<char16_t>(static_cast<unsigned char>(c)); });
        else
            std::memcpy(buffer.data(), at, bytes);
        return QStringView(buffer.data(), static_cast<qsizetype>(units));
    };
    const auto comparer = [&](const QCollator& collator, Widened& widened) {
        return [&collator, &widened, &view](std::uint32_t a, std::uint32_t b) {
            return collator.compare(view(a, widened.Left), view(b, widened.Right));
        };
    };
    std::vector<std::uint32_t> order(count);
    std::iota(order.begin(), order.end(), 0u);
    InParallel(slices, [&](std::size_t s) {
        const QCollator collator(locale);
        Widened widened;
        const auto compare = comparer(collator, widened);
        std::sort(order.begin() + static_cast<std::ptrdiff_t>(bounds[s]), order.begin() + static_cast<std::ptrdiff_t>(bounds[s + 1]),
                  [&](std::uint32_t a, std::uint32_t b) { return compare(a, b) < 0; });
    });
    // The merges' buffer becomes the ranks after them.
    std::vector<std::uint32_t> merged(count);
    for (std::size_t width = 1; width < slices; width *= 2) {
        // Each merge of two runs is cut into as many pieces as there are threads: a piece's
        // start is where the merge reaches that many outputs, found by a binary search.
        const std::size_t pairs = (slices + 2 * width - 1) / (2 * width);
        const std::size_t pieces = std::max<std::size_t>(1, slices / pairs);
        InParallel(pairs * pieces, [&](std::size_t job) {
            const QCollator collator(locale);
            Widened widened;
            const auto compare = comparer(collator, widened);
            const auto less = [&](std::uint32_t a, std::uint32_t b) { return compare(a, b) < 0; };
            const auto p = job / pieces, piece = job % pieces;
            const auto first = bounds[2 * width * p];
            const auto middle = bounds[std::min(slices, 2 * width * p + width)];
            const auto last = bounds[std::min(slices, 2 * width * (p + 1))];
            const auto* a = order.data() + first;
            const auto* b = order.data() + middle;
            const std::size_t na = middle - first, nb = last - middle;
            // How many of the first run come before the merge's output reaches out.
            const auto split = [&](std::size_t out) {
                std::size_t lo = out > nb ? out - nb : 0, hi = std::min(out, na);
                while (lo < hi) {
                    const auto mid = lo + (hi - lo) / 2;
                    if (!less(b[out - mid - 1], a[mid]))
                        lo = mid + 1;
                    else
                        hi = mid;
                }
                return lo;
            };
            const auto from = (na + nb) * piece / pieces, to = (na + nb) * (piece + 1) / pieces;
            const auto i0 = split(from), i1 = split(to);
            std::merge(a + i0, a + i1, b + (from - i0), b + (to - i1), merged.begin() + static_cast<std::ptrdiff_t>(first + from), less);
        });
        order.swap(merged);
    }
    // Texts that compare equal are next to each other now and share a rank: where a text
    // differs from the one before it, the rank steps up.
    auto ranks = std::move(merged);
    ranks.resize(count);
    std::vector<std::uint32_t> steps(slices, 0);
    InParallel(slices, [&](std::size_t s) {
        const QCollator collator(locale);
        Widened widened;
        const auto compare = comparer(collator, widened);
        for (auto k = std::max<std::size_t>(bounds[s], 1); k < bounds[s + 1]; ++k) {
            const bool step = compare(order[k - 1], order[k]) != 0;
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
