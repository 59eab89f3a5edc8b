#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <string_view>

#include <gtest/gtest.h>

#include "tests/programmer/cli/cli_process.h"

extern char** environ;

namespace cli_test {

namespace {

class PosixProcess final : public CliProcess {
  public:
    explicit PosixProcess(pid_t pid) : pid_(pid) {}

    bool Interrupt(int signal) override { return kill(pid_, signal) == 0; }

    int Wait() override {
        int wstatus = 0;
        waitpid(pid_, &wstatus, 0);
        return WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
    }

  private:
    pid_t pid_;
};

}  // namespace

std::unique_ptr<CliProcess> CliProcess::Start(const std::string& program,
                                              const std::vector<std::string>& args,
                                              const ProcessFiles& files,
                                              const std::vector<std::string>& environment) {
    std::vector<std::string> argStore{program};
    argStore.insert(argStore.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : argStore) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);

    std::vector<std::string> envStore;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string_view entry(*e);
        if (!entry.starts_with("VORNIK_")) {
            envStore.emplace_back(entry);
        }
    }
    envStore.insert(envStore.end(), environment.begin(), environment.end());
    std::vector<char*> envp;
    for (auto& e : envStore) {
        envp.push_back(e.data());
    }
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, files.in.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, files.out.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, files.err.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    const int spawned =
        posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        ADD_FAILURE() << "cannot start " << program;
        return nullptr;
    }
    return std::make_unique<PosixProcess>(pid);
}

unsigned long TestProcessId() {
    return static_cast<unsigned long>(getpid());
}

const char* const kLineEnd = "\n";

std::string TextOfOutput(const std::string& bytes, const char*) {
    return bytes;
}

}  // namespace cli_test
