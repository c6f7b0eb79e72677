/*
 * Writes timestamped lines to a size-capped log file that one sink holds at a time. Configure
 * builds a logger around the file sink and puts it in a shared slot; Information, Warning and
 * Error go through Write, which copies that logger under ConfigMutex and logs outside it. Without
 * a logger, or without the file, events are dropped silently. Escaped stands apart: Write does not
 * apply it, so callers run file names through it before building a message.
 */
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
        // Without the lock the sink lives on with no file, and sink_it_ drops every event. flock
        // counts each open separately, so a second sink on this path is refused within the same
        // process too.
        if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd_);
            fd_ = -1;
            return;
        }
        // Starts from what earlier runs left, so the limit covers the whole file and not one run.
        struct stat st {};
        if (::fstat(fd_, &st) == 0) size_ = static_cast<std::uint64_t>(st.st_size);
    }
    ~CappedFileSink() override {
        if (fd_ >= 0) ::close(fd_);
    }

protected:
    void sink_it_(const spdlog::details::log_msg& msg) override {
        // Tested before the line is written, so the last line goes in whole and may pass the
        // limit: with a limit of 1000 and 990 bytes held, a 60-byte line makes 1050 and the next
        // is dropped.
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
        // The copy keeps the sink open for this event even if Shutdown or Configure drops the
        // logger meanwhile.
        logger = Current();
    }
    if (!logger) return;
    try {
        // Passed as a plain view, so braces in the message are not read as format fields.
        logger->log(level, spdlog::string_view_t(message.data(), message.size()));
    } catch (...) {
        // logging never throws into the program
    }
}

} // namespace

void Log::Configure(const std::string& path, std::uint64_t sizeLimit) {
    // The new sink opens its file before the old one is let go, so using the same path again needs
    // a Shutdown first.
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

std::string Log::Escaped(const std::string& name) {
    static constexpr char Hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(name.size());
    auto hexByte = [&](unsigned char c) {
        out += "\\x";
        out += Hex[c >> 4];
        out += Hex[c & 0xF];
    };
    for (std::size_t i = 0; i < name.size();) {
        const auto c = static_cast<unsigned char>(name[i]);
        if (c < 0x80) {
            switch (c) {
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            case '\\': out += "\\\\"; break;
            default:
                if (c < 0x20 || c == 0x7F) hexByte(c);
                else out += static_cast<char>(c);
            }
            ++i;
            continue;
        }
        // One UTF-8 sequence, checked in full; anything else is shown byte by byte.
        std::size_t need = c >= 0xC2 && c <= 0xDF ? 1 : c >= 0xE0 && c <= 0xEF ? 2 : c >= 0xF0 && c <= 0xF4 ? 3 : 0;
        // Keeps the payload bits of the lead byte; the loop adds six from each continuation byte.
        // For C3 A9 that is 0x03, then 0x03 << 6 | 0x29 = 0xE9.
        std::uint32_t cp = need == 1 ? c & 0x1F : need == 2 ? c & 0x0F : c & 0x07;
        bool valid = need > 0;
        for (std::size_t k = 1; valid && k <= need; ++k) {
            if (i + k >= name.size()) {
                valid = false;
                break;
            }
            const auto b = static_cast<unsigned char>(name[i + k]);
            if ((b & 0xC0) != 0x80) valid = false;
            cp = (cp << 6) | (b & 0x3F);
        }
        // The smallest code point that needs this many bytes; anything less is an overlong form.
        // E0 80 AF decodes to 0x2F, below 0x800, so it comes out as \xE0\x80\xAF.
        const std::uint32_t min = need == 1 ? 0x80 : need == 2 ? 0x800 : 0x10000;
        if (!valid || cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            hexByte(c);
            // Only the lead byte is consumed, so a valid character that starts right after it is
            // still recognized.
            ++i;
            continue;
        }
        if ((cp >= 0x80 && cp <= 0x9F) || cp == 0x2028 || cp == 0x2029) {
            out += "\\u";
            for (int shift = 12; shift >= 0; shift -= 4) out += Hex[(cp >> shift) & 0xF];
        } else {
            out.append(name, i, need + 1);
        }
        i += need + 1;
    }
    return out;
}

void Log::Information(const std::string& message) { Write(spdlog::level::info, message); }
void Log::Warning(const std::string& message) { Write(spdlog::level::warn, message); }
void Log::Error(const std::string& message) { Write(spdlog::level::err, message); }

} // namespace Velmora::Platform
