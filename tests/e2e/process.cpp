/*
 * Spawns a program with standard input from /dev/null and its standard output and error truncated
 * into files, then tracks it by polling. running() reaps the child without blocking and caches how
 * it ended. waitForExit, signal and the destructor all rely on that cache, so once the end has
 * been seen the pid is never signalled or waited on again.
 */
#include "process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace vm::e2e {

bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (condition()) return true;
        // The condition is always tried at least once, even with a zero timeout; the 10 ms sleep
        // bounds how often it is polled.
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

Process::Process(std::vector<std::string> argv, const std::map<std::string, std::string>& environment,
                 const std::string& outputBase)
    : outputBase_(outputBase) {
    std::map<std::string, std::string> merged;
    for (char** e = environ; *e; ++e) {
        std::string entry(*e);
        const auto eq = entry.find('=');
        // Entries without '=' are dropped, and for a duplicated name the later entry wins.
        if (eq != std::string::npos) merged[entry.substr(0, eq)] = entry.substr(eq + 1);
    }
    for (const auto& [name, value] : environment) {
        // An empty value deletes the inherited variable, so mapping WAYLAND_DISPLAY to "" leaves
        // the child without it.
        if (value.empty())
            merged.erase(name);
        else
            merged[name] = value;
    }
    std::vector<std::string> envText;
    for (const auto& [name, value] : merged) envText.push_back(name + "=" + value);
    std::vector<char*> envp, args;
    // envp and args point into envText and argv, which stay alive until posix_spawn returns.
    for (std::string& e : envText) envp.push_back(e.data());
    envp.push_back(nullptr);
    for (std::string& a : argv) args.push_back(a.data());
    args.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, (outputBase + ".out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, (outputBase + ".err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // On failure pid_ is forced to -1, so started() reports false and no later call signals or
    // waits on it.
    if (posix_spawn(&pid_, args[0], &actions, nullptr, args.data(), envp.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
}

Process::~Process() {
    if (pid_ > 0 && !ended_) {
        ::kill(pid_, SIGKILL);
        waitForExit(std::chrono::seconds(10));
    }
}

bool Process::running() {
    if (pid_ <= 0 || ended_) return false;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) != pid_) return true;
    ended_ = true;
    signalled_ = WIFSIGNALED(status);
    // Either the exit code or the negated signal number; a child killed by SIGKILL gives -9.
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
    return false;
}

bool Process::waitForExit(std::chrono::milliseconds timeout) {
    return waitUntil([this] { return !running(); }, timeout);
}

void Process::signal(int number) {
    if (pid_ > 0 && !ended_) ::kill(pid_, number);
}

std::string Process::standardOutput() const { return readFile(outputBase_ + ".out"); }
std::string Process::standardError() const { return readFile(outputBase_ + ".err"); }

}  // namespace vm::e2e
