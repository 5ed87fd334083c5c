// The hack under the real XScreenSaver daemon of the system, on a private Xvfb, run as an ordinary user
// (the daemon refuses to run hacks as root): activate, the daemon's window shows the church,
// deactivate, the hack is gone and has left nothing behind.

#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "saver_run.h"

namespace vm::e2e {
namespace {

namespace fs = std::filesystem;

constexpr const char* kUser = "vaultmere-e2e";

// The pid of a running process whose command line starts with program; 0 when there is none.
pid_t findProcess(const std::string& program) {
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        const std::string cmdline = readFile(entry.path() / "cmdline");
        if (cmdline.rfind(program + '\0', 0) == 0) return static_cast<pid_t>(std::stoi(name));
    }
    return 0;
}

// Field 19 of /proc/PID/stat: the nice value.
int niceOf(pid_t pid) {
    std::string stat = readFile("/proc/" + std::to_string(pid) + "/stat");
    std::istringstream fields(stat.substr(stat.rfind(')') + 2));
    std::string field;
    for (int i = 3; i <= 19 && fields >> field; ++i) {
    }
    return std::stoi(field);
}

class XScreenSaverDaemon : public SaverRun {
protected:
    void SetUp() override {
        if (access("/usr/bin/xscreensaver", X_OK) != 0 || access("/usr/bin/xscreensaver-command", X_OK) != 0)
            GTEST_SKIP() << "needs XScreenSaver (scripts/install-deps installs it)";
        SaverRun::SetUp();
        if (IsSkipped()) return;
        // The daemon runs no hack as root: as root, the test runs it as an ordinary user of its own.
        if (geteuid() == 0) {
            if (!getpwnam(kUser)) {
                const std::string add =
                    std::string("useradd --system --no-create-home --shell /usr/sbin/nologin ") + kUser;
                ASSERT_EQ(std::system((add + " >/dev/null 2>&1").c_str()), 0) << add;
            }
            const passwd* user = getpwnam(kUser);
            ASSERT_NE(user, nullptr);
            uid_ = user->pw_uid;
            gid_ = user->pw_gid;
        }
        // The hack where the user can reach it, and the daemon's settings: this hack only, at once.
        hack_ = home + "/vaultmere";
        fs::copy_file(VM_VAULTMERE_BINARY, hack_);
        std::ofstream(home + "/.xscreensaver") << "timeout:\t0:30:00\ncycle:\t0:00:00\nlock:\tFalse\n"
                                                  "splash:\tFalse\nfade:\tFalse\nunfade:\tFalse\n"
                                                  "dpmsEnabled:\tFalse\nmode:\tone\nselected:\t0\n"
                                                  "programs:\tGL: \"Vaultmere\" "
                                               << hack_ << " --root --fps \\n\n";
        for (const std::string& path :
             {fs::path(home).parent_path().string(), home, runtime, hack_, home + "/.xscreensaver"})
            ASSERT_EQ(chown(path.c_str(), uid_ == 0 ? geteuid() : uid_, uid_ == 0 ? getegid() : gid_), 0) << path;
    }

    // A program of the daemon's, as its user, in the private session.
    std::unique_ptr<Process> asUser(std::vector<std::string> command) {
        std::vector<std::string> argv;
        if (geteuid() == 0) argv = {"/usr/sbin/runuser", "-u", kUser, "--"};
        argv.insert(argv.end(), {"/usr/bin/env", "DISPLAY=" + x->name(), "HOME=" + home, "XDG_RUNTIME_DIR=" + runtime,
                                 "XDG_CONFIG_HOME=" + home, "SDL_AUDIODRIVER=dummy"});
        argv.insert(argv.end(), command.begin(), command.end());
        return std::make_unique<Process>(argv, std::map<std::string, std::string>{},
                                         home + "/daemon" + std::to_string(++runs));
    }

    // xscreensaver-command with one switch; true when it succeeded.
    bool command(const std::string& what) {
        auto run = asUser({"/usr/bin/xscreensaver-command", what});
        return run->waitForExit(kPatience) && run->exitStatus() == 0;
    }

    std::string hack_;
    uid_t uid_ = 0;
    gid_t gid_ = 0;
};

TEST_F(XScreenSaverDaemon, ActivatedItShowsTheChurchAndDeactivatedTheHackEndsCleanly) {
    auto daemon = asUser({"/usr/bin/xscreensaver", "-no-splash", "-verbose"});
    ASSERT_TRUE(waitUntil([&] { return !daemon->running() || command("-version"); }, kPatience));
    ASSERT_TRUE(daemon->running()) << daemon->standardError();

    ASSERT_TRUE(command("-activate"));
    pid_t hack = 0;
    ASSERT_TRUE(waitUntil([&] { return (hack = findProcess(hack_)) != 0; }, kPatience)) << daemon->standardError();
    EXPECT_EQ(niceOf(hack), 10) << "the daemon runs hacks at nice 10";
    Picture screen = waitForScene(x->root());
    keep(screen, "xscreensaver-daemon");
    EXPECT_TRUE(looksLikeTheScene(screen) && showsFrameRate(screen))
        << "the daemon's window shows the church; see " << pictureFolder();

    ASSERT_TRUE(command("-deactivate"));
    EXPECT_TRUE(waitUntil([&] { return findProcess(hack_) == 0; }, kPatience)) << "the hack ends on SIGTERM";
    EXPECT_TRUE(runtimeFiles().empty()) << "no lock or temporary file is left";
    command("-exit");
    EXPECT_TRUE(daemon->waitForExit(kPatience));
    const std::string log = daemon->standardError();
    EXPECT_EQ(log.find("vaultmere:"), std::string::npos) << "the hack said nothing on its standard error:\n" << log;
    EXPECT_EQ(log.find("X Error"), std::string::npos) << log;
    EXPECT_NE(log.find("forked \"" + hack_ + " --root --fps\""), std::string::npos) << log;
}

}  // namespace
}  // namespace vm::e2e
