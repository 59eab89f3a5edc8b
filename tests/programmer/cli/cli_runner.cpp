#include "cli_runner.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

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
                     const std::vector<std::string>& environment) {
    const std::filesystem::path in = dir_ / ".stdin";
    const std::filesystem::path out = dir_ / ".stdout";
    const std::filesystem::path err = dir_ / ".stderr";
    std::ofstream(in, std::ios::binary) << input;

    std::vector<std::string> argStore{VORNIK_CLI};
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
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, in.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, VORNIK_CLI, &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        ADD_FAILURE() << "cannot start " << VORNIK_CLI;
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
