/*
 * Reads and writes settings through a QSettings object opened anew for each call, so no state is
 * shared between the methods here. Writers store text and sync at once; readers convert that text
 * back and return no value when the key is missing or the text does not fit.
 */
#include "Platform/Preferences.h"

#include "Platform/LocalFolder.h"

#include <QSettings>
#include <QString>

namespace Velmora::Platform {

namespace {
// Values are stored as text: numbers in decimal, booleans as "true" or "false". A read takes
// the text as the asked type and gives nothing when it does not parse as one.
QSettings Open() { return QSettings(QString::fromStdString(Preferences::FilePath()), QSettings::IniFormat); }
QString Key(const std::string& key) { return QString::fromStdString(key); }
} // namespace

std::string Preferences::FilePath() { return LocalFolder::Combine("LocalSettings.ini"); }

std::optional<std::int32_t> Preferences::GetInt32(const std::string& key) {
    auto s = Open();
    auto v = s.value(Key(key));
    // An invalid QVariant means the key is absent, which keeps a missing key apart from a stored
    // 0.
    if (!v.isValid()) return std::nullopt;
    bool ok = false;
    // toInt also reports failure for a number outside the int range, so "3000000000" reads as no
    // value rather than a wrapped one.
    auto n = v.toString().toInt(&ok);
    if (!ok) return std::nullopt;
    return static_cast<std::int32_t>(n);
}

void Preferences::SetInt32(const std::string& key, std::int32_t value) {
    auto s = Open();
    s.setValue(Key(key), QString::number(value));
    // Writes the change to the file now instead of leaving it to the destructor or the event loop.
    s.sync();
}

std::optional<bool> Preferences::GetBool(const std::string& key) {
    auto s = Open();
    auto v = s.value(Key(key));
    if (!v.isValid()) return std::nullopt;
    // Lower-casing lets a hand-edited "True" count as true; other texts, "1" included, give no
    // value.
    auto text = v.toString().toLower();
    if (text == "true") return true;
    if (text == "false") return false;
    return std::nullopt;
}

void Preferences::SetBool(const std::string& key, bool value) {
    auto s = Open();
    s.setValue(Key(key), value ? QStringLiteral("true") : QStringLiteral("false"));
    s.sync();
}

std::optional<std::string> Preferences::GetString(const std::string& key) {
    auto s = Open();
    auto v = s.value(Key(key));
    if (!v.isValid()) return std::nullopt;
    // No type is recorded with a value, so after SetInt32 stores 5 this returns "5".
    return v.toString().toStdString();
}

void Preferences::SetString(const std::string& key, const std::string& value) {
    auto s = Open();
    s.setValue(Key(key), QString::fromStdString(value));
    s.sync();
}

bool Preferences::Contains(const std::string& key) { return Open().contains(Key(key)); }

void Preferences::Remove(const std::string& key) {
    auto s = Open();
    // QSettings removes the key together with its sub-keys: removing "a" also drops "a/b", and an
    // empty key clears the whole store.
    s.remove(Key(key));
    s.sync();
}

} // namespace Velmora::Platform
