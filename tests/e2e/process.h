#pragma once
// A real child process for end-to-end tests: started with extra environment, standard output and
// error into files, waited for with a timeout (polling its state, never a fixed sleep).

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace vm::e2e {

// Polls condition every few milliseconds until it holds (true) or timeout passes (false).
bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout);

class Process {
public:
    // argv[0] is the program's path. environment entries replace or add to this process's own; an
    // empty value removes the variable. Output goes to outputBase + ".out" and ".err".
    Process(std::vector<std::string> argv, const std::map<std::string, std::string>& environment,
            const std::string& outputBase);
    ~Process();  // kills a process still running
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }
    bool running();
    // True when it ended within timeout; exitStatus() and signalled() tell how.
    bool waitForExit(std::chrono::milliseconds timeout);
    int exitStatus() const { return status_; }
    bool signalled() const { return signalled_; }
    void signal(int number);
    std::string standardOutput() const;
    std::string standardError() const;

private:
    pid_t pid_ = -1;
    bool ended_ = false;
    bool signalled_ = false;
    int status_ = -1;
    std::string outputBase_;
};

std::string readFile(const std::string& path);

}  // namespace vm::e2e
