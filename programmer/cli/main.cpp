// vornik-cli: the programmer on the command line, over the window's engine, loader and
// catalogue. Its options and exit statuses: --help, and the README's section on it.

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string_view>
#include <vector>

#include "programmer/cli/cli_options.h"
#include "programmer/cli/console.h"
#include "programmer/cli/exit_status.h"
#include "programmer/cli/interrupt_signals.h"
#include "programmer/cli/job.h"

namespace {

std::string EnvironmentValue(const char* name) {
    const char* value = std::getenv(name);
    return value == nullptr ? std::string{} : std::string{value};
}

}  // namespace

int main(int argc, char** argv) {
    using cli::ExitStatus;
    const std::vector<std::string_view> args(argv + 1, argv + argc);
    try {
        const cli::Options options = cli::ParseOptions(args);
        if (options.help) {
            std::fputs(cli::HelpText().c_str(), stdout);
            return cli::ToInt(ExitStatus::Success);
        }
        if (options.version) {
            std::puts("vornik-cli " VORNIK_VERSION);
            return cli::ToInt(ExitStatus::Success);
        }
        cli::Console console(stdout, stderr, options.quiet);
        const cli::InterruptSignals signals;
        try {
            return cli::ToInt(cli::RunJob(
                options,
                {EnvironmentValue("VORNIK_DRIVER"), EnvironmentValue("VORNIK_SIM_TARGET"),
                 EnvironmentValue("VORNIK_SIM_FAULT"), EnvironmentValue("VORNIK_SIM_BOARDS")},
                console, STDIN_FILENO));
        } catch (const cli::UsageError& e) {
            console.error(e.what());
            return cli::ToInt(ExitStatus::Usage);
        }
    } catch (const cli::UsageError& e) {
        std::fprintf(stderr, "vornik-cli: %s\nTry 'vornik-cli --help'.\n", e.what());
        return cli::ToInt(ExitStatus::Usage);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "vornik-cli: internal error: %s\n", e.what());
        return cli::ToInt(ExitStatus::Internal);
    }
}
