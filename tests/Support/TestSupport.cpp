/*
 * Gives the test programs their surroundings: temporary folders, environment variables, one manual
 * dispatcher, file helpers and a way to run work in a forked child. The environment object
 * registers itself during static initialization, so the data variables are set before the first
 * test runs. TempDir and ScopedDataDir then give single tests folders of their own.
 */
#include "Support/TestSupport.h"

#include "Platform/Async/Dispatcher.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include <sys/wait.h>
#include <unistd.h>

namespace Velmora::Tests {

namespace {
std::filesystem::path MakeTemp() {
    auto base = std::filesystem::temp_directory_path() / "velmora-test-XXXXXX";
    std::string s = base.string();
    // mkdtemp replaces the six X characters inside s itself, so s holds the real folder name
    // afterwards.
    if (!::mkdtemp(s.data())) throw std::runtime_error("mkdtemp failed");
    return s;
}

class Environment : public ::testing::Environment {
public:
    // The two data variables are overwritten, while a QT_QPA_PLATFORM that is already set stays.
    void SetUp() override {
        root_ = MakeTemp();
        std::filesystem::create_directories(root_ / "data");
        std::filesystem::create_directories(root_ / "xdg");
        ::setenv("VELMORA_DATA_DIR", (root_ / "data").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (root_ / "xdg").c_str(), 1);
        ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }

private:
    std::filesystem::path root_;
};

// googletest takes ownership of the environment and deletes it.
[[maybe_unused]] auto* const g_env = ::testing::AddGlobalTestEnvironment(new Environment);
} // namespace

std::shared_ptr<Platform::ManualDispatcher> TestDispatcher() {
    // The first call creates and installs the dispatcher. Await calls this after its task argument
    // has been built, so a test whose task needs the dispatcher from the start must call it
    // earlier.
    static auto d = [] {
        auto m = std::make_shared<Platform::ManualDispatcher>();
        Platform::Dispatcher::SetCurrent(m);
        return m;
    }();
    return d;
}

TempDir::TempDir() : path_(MakeTemp()) {}
TempDir::~TempDir() {
    std::error_code ec;
    // Restore write bits so permission tests can clean up.
    for (auto it = std::filesystem::recursive_directory_iterator(path_, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        // Runs before the increment that enters a folder, so a locked folder is opened up in time.
        // With nofollow, a link's target outside the tree keeps its permissions.
        std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add | std::filesystem::perm_options::nofollow, ec);
    }
    std::filesystem::remove_all(path_, ec);
}

std::filesystem::path TempDir::Write(const std::string& relative, const std::string& content) const {
    auto p = path_ / relative;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << content;
    return p;
}

std::filesystem::path TempDir::MakeDir(const std::string& relative) const {
    auto p = path_ / relative;
    std::filesystem::create_directories(p);
    return p;
}

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::vector<std::string> ReadLines(const std::filesystem::path& path) {
    std::vector<std::string> lines;
    std::istringstream in(ReadFile(path));
    std::string line;
    // "a\r\nb\n" gives "a" and "b": one carriage return is dropped per line, and a final newline
    // adds no empty line.
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

ScopedDataDir::ScopedDataDir() {
    if (const char* p = std::getenv("VELMORA_DATA_DIR")) previous_ = p;
    ::setenv("VELMORA_DATA_DIR", dir_.Path().c_str(), 1);
}
// Runs before dir_ is destroyed, so the variable stops naming the folder before that folder is
// removed.
ScopedDataDir::~ScopedDataDir() { ::setenv("VELMORA_DATA_DIR", previous_.c_str(), 1); }

std::string ReportFromChild(const std::function<std::string()>& work) {
    int fds[2];
    if (::pipe(fds) != 0) throw std::runtime_error("pipe failed");
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        const std::string report = work();
        (void)!::write(fds[1], report.data(), report.size());
        ::_exit(0);
    }
    ::close(fds[1]);
    std::string report;
    char buffer[4096];
    // Reads to the end before waitpid, because a child with more text than the pipe holds would
    // block in write and never exit.
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;) report.append(buffer, static_cast<std::size_t>(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return report;
}

} // namespace Velmora::Tests
