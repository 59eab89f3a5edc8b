#pragma once
// Fault switches of the simulated board. Each switch counts from the moment it is set: "the
// 1st write" is the next write. A switch that has fired is spent, except a sticky call failure.
// The chip's own faults (a write that never finishes, a cell that reads back wrong) belong to
// the target models; an empty or wrong socket is SimBoard::setTarget.

#include <cstdint>
#include <optional>
#include <vector>

#include "sim/ft_call.h"
#include "usb/ft_types.h"

namespace sim {

class BoardFaults {
  public:
    // The nth FT_Write that moves bytes passes only `bytes` of them to the chip and reports
    // FT_OK with that count, as a driver whose write timed out does.
    void shortWriteAt(uint64_t nth, uint32_t bytes = 0);
    // The nth FT_Read hands over at most `bytes` and reports FT_OK with that count; the rest
    // stays queued.
    void shortReadAt(uint64_t nth, uint32_t bytes = 0);
    // The device is pulled out just before the nth byte written from now on reaches the chip:
    // the write reports FT_IO_ERROR with the count of the bytes that got through.
    void unplugAtByte(uint64_t nth);
    // The nth call of `call` returns `status` and does nothing else; with `sticky` every later
    // call of it fails too. Several calls can be armed at once.
    void failCall(FtCall call, usb::FtStatus status, uint64_t nth = 1, bool sticky = false);
    void clear();

    bool armed() const;

    // The board and the driver report each event here; the answer says whether a fault fires.
    // Limit on the bytes of this write transfer, if it is the short one.
    std::optional<uint32_t> onWriteTransfer();
    std::optional<uint32_t> onReadTransfer();
    // How many of `count` bytes about to be written get through before the unplug.
    uint32_t bytesBeforeUnplug(uint32_t count);
    // The injected status for this call, if any.
    std::optional<usb::FtStatus> onCall(FtCall call);

  private:
    struct Short {
        uint64_t remaining;  // transfers to go, this one included
        uint32_t bytes;
    };
    struct CallFailure {
        FtCall call;
        usb::FtStatus status;
        uint64_t remaining;  // calls to go, the failing one included; stays 1 once sticky
        bool sticky;
    };

    static std::optional<uint32_t> countDown(std::optional<Short>& fault);

    std::optional<Short> shortWrite_;
    std::optional<Short> shortRead_;
    std::optional<uint64_t> unplugBytes_;  // bytes still to get through
    std::vector<CallFailure> callFailures_;
};

}  // namespace sim
