/*
 * Runs an external duplicate finder as a child process, times it and turns its text output into
 * lists of paths. Output flows through a pipe that is drained before the child is waited for, then
 * is split at blank lines. A separate step reduces such lists to file identities so that results
 * from different tools can be compared.
 */
#include "JdupesReference.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

JdupesRun RunJdupes(const std::vector<std::string>& folders) {
    int out[2];
    if (::pipe(out) != 0) throw std::runtime_error("Cannot make a pipe for jdupes.");
    std::vector<std::string> args{"jdupes", "-r", "-q"};
    args.insert(args.end(), folders.begin(), folders.end());
    std::vector<char*> argv;
    // argv points into the strings of args, so args must not change before the spawn.
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    // Spawned, not forked: a forked child would count this process's pages in its peak.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addclose(&actions, out[1]);
    auto started = std::chrono::steady_clock::now();
    pid_t pid = 0;
    int spawned = ::posix_spawnp(&pid, "jdupes", &actions, nullptr, argv.data(), environ);
    // The close that follows is needed in the parent: while it held a write end, read would never
    // report end of file.
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (spawned != 0) {
        ::close(out[0]);
        throw std::runtime_error("jdupes did not run (install it with bench/compare_jdupes.sh).");
    }
    std::string text;
    char buffer[1 << 16];
    // Reading comes before waitpid, since a child facing a full pipe would block and never exit.
    for (;;) {
        auto n = ::read(out[0], buffer, sizeof buffer);
        if (n <= 0) break;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(out[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    JdupesRun run;
    run.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    if (!WIFEXITED(status) || WEXITSTATUS(status) == 127)
        throw std::runtime_error("jdupes did not run (install it with bench/compare_jdupes.sh).");

    std::vector<std::string> current;
    std::size_t start = 0;
    // With <= a text ending in a newline yields one last empty line, which stores the set:
    // "a\nb\n" does so at start 4. For "a\nb" the loop ends with both paths in current, and the
    // push after it stores them.
    while (start <= text.size()) {
        auto end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (line.empty()) {
            if (current.size() > 1) run.Sets.push_back(current);
            current.clear();
        } else {
            current.push_back(line);
        }
        start = end + 1;
    }
    if (current.size() > 1) run.Sets.push_back(current);
    return run;
}

namespace {

// A file's identity: paths that are hard links of one file give the same text.
std::string Identity(const std::string& path) {
    struct stat st {};
    // A path that stat cannot resolve stands for itself.
    if (::stat(path.c_str(), &st) != 0) return path;
    return std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
}

} // namespace

std::vector<std::vector<std::string>> Narrowed(const std::vector<std::vector<std::string>>& sets,
                                               const std::set<std::string>& admitted) {
    std::set<std::string> admittedFiles;
    for (const auto& p : admitted) admittedFiles.insert(Identity(p));
    std::vector<std::vector<std::string>> result;
    for (const auto& s : sets) {
        // The ordered set merges repeated identities and fixes their order, which a comparison
        // with == needs.
        std::set<std::string> kept;
        for (const auto& p : s)
            if (auto id = Identity(p); admittedFiles.contains(id)) kept.insert(id);
        if (kept.size() < 2) continue;
        result.emplace_back(kept.begin(), kept.end());
    }
    std::sort(result.begin(), result.end());
    return result;
}
