#pragma once
// The vendor-driver calls over a simulated board, with the vendor's statuses and counts:
//
// - Open(0, &h) opens the board's device: FT_DEVICE_NOT_FOUND when it is off the bus or the
//   index is not 0, FT_DEVICE_NOT_OPENED when it is open already; on failure *h is untouched.
// - A handle names one arrival of the device on the bus. After an unplug or a port cycle
//   every call on it but Close gives FT_IO_ERROR, also once the device is back; Close frees
//   it with FT_OK. A closed or unknown handle gives FT_INVALID_HANDLE. Handles are numbers in
//   a table, never pointers, so a stale one is always detected.
// - Read and Write set their count to 0 before anything else and report the bytes moved.
//   A read of more bytes than are queued waits for them; it returns what there is with FT_OK
//   after the board's read time-out. Reads and writes return only when the board's clock has
//   reached the end of their time on the wire (on the steady clock that is real time).
// - Invalid arguments give FT_INVALID_PARAMETER (null out-pointers, bit modes other than
//   RESET and SYNC_BITBANG, unknown line codes), an unachievable rate FT_INVALID_BAUD_RATE.
// - EE_Read / EE_Program go to the board's configuration EEPROM, FT_EEPROM_NOT_PRESENT
//   without one.
// Every call is counted and logged on the board, and may be failed by its fault switches.

#include <cstdint>
#include <map>
#include <memory>

#include "sim/sim_board.h"
#include "usb/ft_driver.h"

namespace sim {

class SimDriver final : public usb::FtDriver {
  public:
    explicit SimDriver(SimBoard& board);                  // the board must outlive the driver
    explicit SimDriver(std::unique_ptr<SimBoard> board);  // owns its board

    usb::FtStatus Open(int deviceIndex, usb::FtHandle* handle) override;
    usb::FtStatus Close(usb::FtHandle handle) override;
    usb::FtStatus Read(usb::FtHandle handle, void* buffer, uint32_t toRead,
                       uint32_t* returned) override;
    usb::FtStatus Write(usb::FtHandle handle, const void* buffer, uint32_t toWrite,
                        uint32_t* written) override;
    usb::FtStatus ResetDevice(usb::FtHandle handle) override;
    usb::FtStatus SetBaudRate(usb::FtHandle handle, uint32_t baudRate) override;
    usb::FtStatus SetDataCharacteristics(usb::FtHandle handle, uint8_t wordLength, uint8_t stopBits,
                                         uint8_t parity) override;
    usb::FtStatus SetFlowControl(usb::FtHandle handle, uint16_t mode, uint8_t xon,
                                 uint8_t xoff) override;
    usb::FtStatus Purge(usb::FtHandle handle, uint32_t mask) override;
    usb::FtStatus GetQueueStatus(usb::FtHandle handle, uint32_t* rxBytes) override;
    usb::FtStatus SetBitMode(usb::FtHandle handle, uint8_t mask, uint8_t mode) override;
    usb::FtStatus CyclePort(usb::FtHandle handle) override;
    usb::FtStatus EE_Read(usb::FtHandle handle, usb::FtProgramData* data) override;
    usb::FtStatus EE_Program(usb::FtHandle handle, usb::FtProgramData* data) override;

    SimBoard& board() { return board_; }
    std::size_t openHandles() const { return handles_.size(); }

  private:
    // Counts and logs the call, applies an injected failure, else runs body(record).
    template <class Body>
    usb::FtStatus call(FtCall which, usb::FtHandle handle, std::array<uint32_t, 3> args,
                       Body&& body);
    // FT_OK when the handle names the device's current, open arrival.
    usb::FtStatus checkOpen(usb::FtHandle handle);

    std::unique_ptr<SimBoard> ownBoard_;
    SimBoard& board_;
    std::map<uint64_t, uint64_t> handles_;  // handle number -> enumeration it was opened on
    uint64_t nextHandle_;
};

}  // namespace sim
