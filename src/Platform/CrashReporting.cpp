#include "Platform/CrashReporting.h"

#include "Platform/DateTimeOffset.h"
#include "Platform/LocalFolder.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <mutex>

namespace Velmora::Platform {

namespace {
struct State {
    std::mutex mutex;
    std::string key;
    bool started = false;
    bool crashes = false;
};
State& S() {
    static State s;
    return s;
}
} // namespace

std::string CrashReporting::ReportsFolder() { return LocalFolder::Combine("CrashReports"); }

void CrashReporting::Start(const std::string& appKey, bool /*usageAnalytics*/, bool crashReports) {
    std::lock_guard lock(S().mutex);
    S().key = appKey;
    S().started = true;
    S().crashes = crashReports;
}

void CrashReporting::TrackError(std::exception_ptr error, const std::string& message) {
    try {
        std::string type = "unknown";
        std::string what = message;
        if (error) {
            try {
                std::rethrow_exception(error);
            } catch (const std::exception& e) {
                type = typeid(e).name();
                if (what.empty()) what = e.what();
            } catch (...) {
            }
        }
        std::string key;
        {
            std::lock_guard lock(S().mutex);
            if (!S().started || !S().crashes) return;
            key = S().key;
        }
        std::filesystem::create_directories(ReportsFolder());
        QJsonObject o;
        o["appKey"] = QString::fromStdString(key);
        o["handled"] = true;
        o["type"] = QString::fromStdString(type);
        o["message"] = QString::fromStdString(what);
        o["utcTicks"] = QString::number(DateTimeOffset::Now().UtcTicks());
        auto id = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
        std::ofstream out(std::filesystem::path(ReportsFolder()) / (id + ".json"), std::ios::binary);
        out << QJsonDocument(o).toJson().toStdString();
    } catch (...) {
        // reporting must never fail the program
    }
}

} // namespace Velmora::Platform
