#include "Platform/Log.h"

#include <spdlog/sinks/base_sink.h>
#include <spdlog/spdlog.h>

#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Velmora::Platform {

namespace {

const char* LevelName(spdlog::level::level_enum level) {
    switch (level) {
    case spdlog::level::info: return "Information";
    case spdlog::level::warn: return "Warning";
    case spdlog::level::err: return "Error";
    case spdlog::level::debug: return "Debug";
    case spdlog::level::trace: return "Verbose";
    case spdlog::level::critical: return "Fatal";
    default: return "Information";
    }
}

// "dd-MM-yyyy HH:mm:ss [Level] Message" + CRLF, local time, appended and flushed per event.
// Holds an exclusive lock on the file for the run so a second instance cannot interleave.
class CappedFileSink : public spdlog::sinks::base_sink<std::mutex> {
public:
    CappedFileSink(const std::string& path, std::uint64_t limit) : limit_(limit) {
        fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        if (fd_ < 0) return;
        if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd_);
            fd_ = -1;
            return;
        }
        struct stat st {};
        if (::fstat(fd_, &st) == 0) size_ = static_cast<std::uint64_t>(st.st_size);
    }
    ~CappedFileSink() override {
        if (fd_ >= 0) ::close(fd_);
    }

protected:
    void sink_it_(const spdlog::details::log_msg& msg) override {
        if (fd_ < 0 || size_ >= limit_) return;
        auto seconds = std::chrono::system_clock::to_time_t(msg.time);
        std::tm local {};
        localtime_r(&seconds, &local);
        char stamp[32];
        std::strftime(stamp, sizeof stamp, "%d-%m-%Y %H:%M:%S", &local);
        std::string line;
        line.reserve(msg.payload.size() + 48);
        line += stamp;
        line += " [";
        line += LevelName(msg.level);
        line += "] ";
        line.append(msg.payload.data(), msg.payload.size());
        line += "\r\n";
        const char* p = line.data();
        std::size_t left = line.size();
        while (left > 0) {
            auto n = ::write(fd_, p, left);
            if (n < 0) {
                if (errno == EINTR) continue;
                return; // a failed write is never reported to the caller
            }
            p += n;
            left -= static_cast<std::size_t>(n);
            size_ += static_cast<std::uint64_t>(n);
        }
    }
    void flush_() override {}

private:
    int fd_ = -1;
    std::uint64_t size_ = 0;
    std::uint64_t limit_;
};

std::mutex& ConfigMutex() {
    static std::mutex m;
    return m;
}
std::shared_ptr<spdlog::logger>& Current() {
    static std::shared_ptr<spdlog::logger> logger;
    return logger;
}

void Write(spdlog::level::level_enum level, const std::string& message) {
    std::shared_ptr<spdlog::logger> logger;
    {
        std::lock_guard lock(ConfigMutex());
        logger = Current();
    }
    if (!logger) return;
    try {
        logger->log(level, spdlog::string_view_t(message.data(), message.size()));
    } catch (...) {
        // logging never throws into the program
    }
}

} // namespace

void Log::Configure(const std::string& path, std::uint64_t sizeLimit) {
    auto sink = std::make_shared<CappedFileSink>(path, sizeLimit);
    auto logger = std::make_shared<spdlog::logger>("velmora", sink);
    logger->set_level(spdlog::level::debug);
    logger->flush_on(spdlog::level::trace);
    std::lock_guard lock(ConfigMutex());
    Current() = logger;
}

void Log::Shutdown() {
    std::lock_guard lock(ConfigMutex());
    Current().reset();
}

void Log::Information(const std::string& message) { Write(spdlog::level::info, message); }
void Log::Warning(const std::string& message) { Write(spdlog::level::warn, message); }
void Log::Error(const std::string& message) { Write(spdlog::level::err, message); }

} // namespace Velmora::Platform
