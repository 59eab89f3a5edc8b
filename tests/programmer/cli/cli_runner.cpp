#include "cli_runner.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <csignal>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

#include "programmer/hex/intel_hex_file.h"
#include "programmer/hex/intel_hex_writer.h"

extern char** environ;

namespace cli_test {

namespace {

class ByteSink final : public hex::HexRecordSink {
  public:
    explicit ByteSink(std::vector<uint8_t>& bytes) : bytes_(bytes) {}
    void store(uint32_t address, std::string_view twoChars) override {
        bytes_[address] = static_cast<uint8_t>(std::stoul(std::string(twoChars), nullptr, 16));
    }

  private:
    std::vector<uint8_t>& bytes_;
};

std::string Slurp(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

}  // namespace

std::vector<uint8_t> LoadedBytes(const std::filesystem::path& file, uint32_t size) {
    std::vector<uint8_t> bytes(size, 0xFF);
    ByteSink sink(bytes);
    const hex::LoadResult result = hex::LoadIntelHexFile(file, size, hex::MemoryKind::Flash, sink);
    EXPECT_EQ(result.outcome, hex::LoadOutcome::EndRecord) << file << ": " << result.message;
    return bytes;
}

std::vector<uint8_t> Pattern(uint32_t size, uint32_t count, uint32_t seed) {
    std::vector<uint8_t> bytes(size, 0xFF);
    std::mt19937 random(seed);
    for (uint32_t i = 0; i < count && i < size; ++i) {
        bytes[i] = static_cast<uint8_t>(random());
    }
    return bytes;
}

void CliTest::SetUp() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    for (char& c : name) {
        if (c == '/') {
            c = '_';
        }
    }
    dir_ = std::filesystem::temp_directory_path() /
           ("vornik-cli-test-" + std::to_string(getpid()) + "-" + name);
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
}

void CliTest::TearDown() {
    if (!HasFailure()) {
        std::filesystem::remove_all(dir_);
    }
}

pid_t CliTest::Start(const std::vector<std::string>& args, const std::string& input,
                     const std::vector<std::string>& environment, const Wiring& wiring) {
    const std::filesystem::path in = dir_ / ".stdin";
    const std::filesystem::path out = dir_ / ".stdout";
    const std::filesystem::path err = dir_ / ".stderr";
    std::ofstream(in, std::ios::binary) << input;

    std::vector<std::string> argStore;
    if (wiring.fileSizeBlocks > 0) {
        argStore = {
            "/bin/sh", "-c",
            "ulimit -f " + std::to_string(wiring.fileSizeBlocks) + " && exec \"$0\" \"$@\""};
    }
    argStore.push_back(VORNIK_CLI);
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
    // The pipes' other ends are closed here before the run starts: the input is all in the
    // pipe (it must fit the pipe's buffer), and nobody reads the output.
    std::array<int, 2> inPipe{-1, -1};
    std::array<int, 2> outPipe{-1, -1};
    if (wiring.inputFromPipe) {
        EXPECT_LE(input.size(), 65536u) << "more input than a pipe holds";
        EXPECT_EQ(pipe2(inPipe.data(), O_CLOEXEC), 0);
        EXPECT_EQ(write(inPipe[1], input.data(), input.size()), static_cast<ssize_t>(input.size()));
        close(inPipe[1]);
        posix_spawn_file_actions_adddup2(&actions, inPipe[0], STDIN_FILENO);
    } else {
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, in.c_str(), O_RDONLY, 0);
    }
    const std::pair<int, bool> outputs[] = {{STDOUT_FILENO, wiring.outputClosed},
                                            {STDERR_FILENO, wiring.errorClosed}};
    for (const auto& [fd, closed] : outputs) {
        if (closed) {
            if (outPipe[1] < 0) {
                EXPECT_EQ(pipe2(outPipe.data(), O_CLOEXEC), 0);
                close(outPipe[0]);
            }
            posix_spawn_file_actions_adddup2(&actions, outPipe[1], fd);
        } else {
            posix_spawn_file_actions_addopen(&actions, fd,
                                             (fd == STDOUT_FILENO ? out : err).c_str(),
                                             O_WRONLY | O_CREAT | O_TRUNC, 0644);
        }
    }
    // The signals' own actions, whatever the test process does with them.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (int signal : {SIGPIPE, SIGXFSZ, SIGINT, SIGTERM}) {
        sigaddset(&defaults, signal);
    }
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), envp.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    for (int fd : {inPipe[0], outPipe[1]}) {
        if (fd >= 0) {
            close(fd);
        }
    }
    if (spawned != 0) {
        ADD_FAILURE() << "cannot start " << argv[0];
        return 0;
    }
    return pid;
}

CliResult CliTest::Finish(pid_t pid) {
    CliResult result;
    if (pid == 0) {
        return result;
    }
    int wstatus = 0;
    waitpid(pid, &wstatus, 0);
    result.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
    result.out = Slurp(dir_ / ".stdout");
    result.err = Slurp(dir_ / ".stderr");
    return result;
}

CliResult CliTest::Run(const std::vector<std::string>& args, const std::string& input,
                       const std::vector<std::string>& environment) {
    return Finish(Start(args, input, environment));
}

CliResult CliTest::RunSim(const std::string& chip, std::vector<std::string> args,
                          const std::string& input) {
    args.insert(args.begin(), {"--driver", "sim", "--sim-target", chip});
    return Run(args, input);
}

CliResult CliTest::RunWired(const std::vector<std::string>& args, const std::string& input,
                            const Wiring& wiring) {
    return Finish(Start(args, input, {}, wiring));
}

CliResult CliTest::RunInterruptedOnFifo(const std::vector<std::string>& args,
                                        const std::filesystem::path& fifo, SignalDuring during) {
    if (mkfifo(fifo.c_str(), 0644) != 0) {
        ADD_FAILURE() << "cannot make " << fifo;
        return {};
    }
    const pid_t pid = Start(args, {}, {});
    if (pid == 0) {
        return {};
    }
    // Waits as long as a loaded machine may need to get the run there, looking often.
    using namespace std::chrono_literals;
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    int writer = -1;
    for (bool there = false; !there && std::chrono::steady_clock::now() < deadline;) {
        if (during == SignalDuring::FifoRead) {
            // Opens once the run has the FIFO open for reading, which lets the run's open
            // return; the writer then stays silent.
            writer = open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            there = writer >= 0;
        } else {
            // The kernel's name for the wait of a FIFO's open for its other end.
            std::ifstream wchan("/proc/" + std::to_string(pid) + "/wchan");
            std::string where;
            wchan >> where;
            there = where == "wait_for_partner";
        }
        if (!there) {
            std::this_thread::sleep_for(5ms);
        }
    }
    kill(pid, SIGINT);
    CliResult result = Finish(pid);
    if (writer >= 0) {
        close(writer);
    }
    return result;
}

CliResult CliTest::RunSimSignalled(const std::string& chip, std::vector<std::string> args,
                                   std::chrono::milliseconds after, int signal) {
    args.insert(args.begin(), {"--driver", "sim", "--sim-target", chip});
    const pid_t pid = Start(args, {}, {});
    if (pid != 0) {
        std::this_thread::sleep_for(after);
        kill(pid, signal);
    }
    return Finish(pid);
}

std::string CliTest::File(const std::string& name, const std::string& content) const {
    std::ofstream(dir_ / name, std::ios::binary) << content;
    return (dir_ / name).string();
}

std::string CliTest::HexFile(const std::string& name, std::span<const uint8_t> bytes,
                             size_t skipFfRunsOf) const {
    hex::WriteOptions options;
    options.skipFfRunsOf = skipFfRunsOf;
    return File(name, hex::WriteIntelHex(bytes, options));
}

std::string CliTest::Read(const std::string& name) const {
    return Slurp(dir_ / name);
}

}  // namespace cli_test
