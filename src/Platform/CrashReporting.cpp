/*
 * Keeps the reporting settings in one mutex-guarded state and writes each handled error to a JSON
 * file of its own. Start fills the state; TrackError reads it and returns without writing until
 * Start has run with crash reports turned on. The usage analytics flag is ignored.
 */
#include "Platform/CrashReporting.h"

#include "Platform/DateTimeOffset.h"
#include "Platform/LocalFolder.h"

#include <nlohmann/json.hpp>
#include <uuid/uuid.h>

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
                // The reference is to a polymorphic type, so this names the class actually thrown.
                // Anything not derived from std::exception stays "unknown".
                type = typeid(e).name();
                // The caller's message wins; the exception's own text only fills an empty one.
                if (what.empty()) what = e.what();
            } catch (...) {
            }
        }
        std::string key;
        {
            // Held just to read the flags and copy the key, so no thread waits here for another's
            // file writing.
            std::lock_guard lock(S().mutex);
            if (!S().started || !S().crashes) return;
            key = S().key;
        }
        std::filesystem::create_directories(ReportsFolder());
        nlohmann::ordered_json o;
        o["appKey"] = key;
        o["handled"] = true;
        o["type"] = type;
        o["message"] = what;
        o["utcTicks"] = std::to_string(DateTimeOffset::Now().UtcTicks());
        uuid_t uuid;
        uuid_generate_random(uuid);
        // 36 characters of UUID text and the terminating zero.
        char id[37];
        uuid_unparse_lower(uuid, id);
        std::ofstream out(std::filesystem::path(ReportsFolder()) / (std::string(id) + ".json"), std::ios::binary);
        // A message may carry a file name whose bytes are not UTF-8; they are replaced here.
        out << o.dump(4, ' ', false, nlohmann::json::error_handler_t::replace);
    } catch (...) {
        // reporting must never fail the program
    }
}

} // namespace Velmora::Platform
