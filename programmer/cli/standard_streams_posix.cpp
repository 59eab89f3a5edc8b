// POSIX: the streams are bytes already; a terminal is what isatty says.

#include <unistd.h>

#include "programmer/cli/standard_streams.h"

namespace cli {

struct StandardStreams::Saved {};

StandardStreams::StandardStreams() = default;
StandardStreams::~StandardStreams() = default;

bool RedrawsInPlace(std::FILE* stream) {
    return isatty(fileno(stream)) != 0;
}

void WriteUntranslated(std::FILE* stream, std::string_view bytes) {
    std::fwrite(bytes.data(), 1, bytes.size(), stream);
    std::fflush(stream);
}

}  // namespace cli
