#include "Platform/Culture.h"

#include <QCollator>
#include <QLocale>
#include <QString>

#include <mutex>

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

std::string Culture::DecimalSeparator() { return CurrentLocale().decimalPoint().toStdString(); }

void Culture::SetCurrentForTests(const std::string& name) {
    std::lock_guard lock(M());
    Override() = QString::fromStdString(name);
}

} // namespace Velmora::Platform
