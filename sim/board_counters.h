#pragma once
// What went over the simulated wire, for tests and benchmarks. SimBoard::resetCounters()
// zeroes everything.

#include <array>
#include <cstdint>

#include "sim/ft_call.h"
#include "sim/target.h"

namespace sim {

struct BoardCounters {
    // Every driver call, including those that failed (bad handle, device gone, injected).
    std::array<uint64_t, kFtCallCount> calls{};
    // FT_Purge calls by the mask bits they carried.
    uint64_t purgeRx = 0;
    uint64_t purgeTx = 0;
    // Exchanges that reached the device: FT_Write with a count above 0, and every FT_Read.
    uint64_t writeTransfers = 0;
    uint64_t readTransfers = 0;
    uint64_t bytesWritten = 0;       // bytes the chip took (bit-bang samples or UART characters)
    uint64_t bytesRead = 0;          // bytes handed to the host
    uint64_t rxOverrun = 0;          // bytes lost because the receive queue was full
    uint64_t uartFramingErrors = 0;  // characters from the target whose stop bit read low
    // Modelled time the wire was busy clocking bit-bang samples or UART characters out.
    Duration wireTime{};
    // Modelled time reads spent waiting for bytes that did not come.
    Duration readWaitTime{};

    uint64_t count(FtCall call) const { return calls[static_cast<std::size_t>(call)]; }
    uint64_t transfers() const { return writeTransfers + readTransfers; }
    uint64_t totalCalls() const {
        uint64_t sum = 0;
        for (uint64_t n : calls) {
            sum += n;
        }
        return sum;
    }
};

}  // namespace sim
