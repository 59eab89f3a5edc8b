#pragma once
// Runs the vornik-cli binary the way a user does: arguments, stdin, and the exit status,
// stdout and stderr it leaves. Every test works in a fresh temporary folder; the board's
// environment variables are removed so that only the options choose.

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace cli_test {

// vornik-cli's exit statuses, as a user sees them.
inline constexpr int kUsage = 2;
inline constexpr int kFile = 3;
inline constexpr int kDevice = 4;
inline constexpr int kVerification = 5;
inline constexpr int kLinkNotReleased = 6;
inline constexpr int kInterrupted = 130;
inline constexpr int kOutputLost = 141;

struct CliResult {
    int status = -1;  // -1: ended by a signal
    std::string out;
    std::string err;
};

// How a run's surroundings differ from a plain run with files for its streams.
struct Wiring {
    bool inputFromPipe = false;  // stdin a pipe that carries the input, closed at its end
    bool outputClosed = false;   // stdout a pipe whose reader has gone, as after `| head -1`
    bool errorClosed = false;    // the same for stderr
    int fileSizeBlocks = 0;      // the file size limit (ulimit -f, 512-byte blocks); 0: none
};

// Where the run is when SIGINT comes.
enum class SignalDuring {
    FifoOpen,  // waiting in the open of a FIFO that no writer opens
    FifoRead,  // reading a FIFO whose writer is there and silent
};

// Bytes of a whole memory as our loader sees a HEX file: every address, FF where the file
// has no byte. Fails the test when the loader refuses the file.
std::vector<uint8_t> LoadedBytes(const std::filesystem::path& file, uint32_t size);

class CliTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // vornik-cli with the arguments; `environment` entries are added as NAME=value.
    CliResult Run(const std::vector<std::string>& args, const std::string& input = {},
                  const std::vector<std::string>& environment = {});
    // The same on the simulated board, with --driver sim --sim-target CHIP first.
    CliResult RunSim(const std::string& chip, std::vector<std::string> args,
                     const std::string& input = {});
    // RunSim with empty stdin, sent `signal` once `after` has passed since its start.
    CliResult RunSimSignalled(const std::string& chip, std::vector<std::string> args,
                              std::chrono::milliseconds after, int signal);
    // vornik-cli wired as asked.
    CliResult RunWired(const std::vector<std::string>& args, const std::string& input,
                       const Wiring& wiring);
    // vornik-cli reading the FIFO `fifo` (made here), sent SIGINT once it waits there.
    CliResult RunInterruptedOnFifo(const std::vector<std::string>& args,
                                   const std::filesystem::path& fifo, SignalDuring during);

    std::filesystem::path Path(const std::string& name) const { return dir_ / name; }
    std::string File(const std::string& name, const std::string& content) const;
    // A HEX file of the bytes written by our writer (16-byte records, every byte unless
    // runs of FF are to be left out).
    std::string HexFile(const std::string& name, std::span<const uint8_t> bytes,
                        size_t skipFfRunsOf = 0) const;
    std::string Read(const std::string& name) const;

  private:
    pid_t Start(const std::vector<std::string>& args, const std::string& input,
                const std::vector<std::string>& environment, const Wiring& wiring = {});
    CliResult Finish(pid_t pid);  // waits for it to end

    std::filesystem::path dir_;
};

// Bytes of a memory: `count` pseudo-random values (a fixed sequence per seed) and FF after.
std::vector<uint8_t> Pattern(uint32_t size, uint32_t count, uint32_t seed);

}  // namespace cli_test
