#pragma once
// The simulated programming board: the FT232R model, the target in its socket, the
// configuration EEPROM, the UART to the target, fault switches and counters. The board sits on
// one clock; every driver call brings the modelled wire up to the clock's time (advance()), and
// every transfer ends only when the clock has reached the wire's time (Clock::elapseTo: a
// manual clock moves on, the steady clock waits), so the wire never runs ahead of the clock. A
// target that runs its own program catches up at each driver call, so with the steady clock it
// keeps pace with real time as the program polls the driver, and with a manual clock it runs
// exactly as far as the test moves the clock.
//
// A target that also implements UartPeer is connected to the chip's UART when it is put in
// the socket. An AT89 in the socket is powered from the bus with the board: each arrival on
// the bus is its power-on reset, and it stands still while the board is off the bus. The board
// comes with a factory-fresh configuration EEPROM (Ft232rEeprom).

#include <memory>
#include <span>

#include "common/clock.h"
#include "sim/at89/at89_chip.h"
#include "sim/at89/chip_kind.h"
#include "sim/board_counters.h"
#include "sim/board_faults.h"
#include "sim/board_settings.h"
#include "sim/bounded_log.h"
#include "sim/config_eeprom.h"
#include "sim/ft232r_eeprom.h"
#include "sim/ft232r_model.h"
#include "sim/ft_call.h"
#include "sim/target.h"
#include "sim/uart_peer.h"

namespace sim {

class SimBoard final : private UartToHost {
  public:
    // The board starts plugged in, with `target` in the socket (null: empty). The clock must
    // outlive the board.
    explicit SimBoard(common::Clock& clock, std::unique_ptr<Target> target = nullptr,
                      BoardSettings settings = {});
    ~SimBoard() override;
    SimBoard(const SimBoard&) = delete;
    SimBoard& operator=(const SimBoard&) = delete;

    // Presence on the bus. plug() also ends a port cycle at once.
    void plug();
    void unplug();
    bool present();          // completes a port cycle whose time has come
    uint64_t enumeration();  // number of the current arrival on the bus, 0 while off it
    void cyclePort();        // off the bus now, back after settings().cycleDelay
    // What the device enumerated with: the Ft232rEeprom's identity, or the chip's built-in
    // one with no EEPROM or another ConfigEeprom.
    const UsbIdentity& identity() const { return identity_; }

    // The device can be open once. FT_OK, FT_DEVICE_NOT_FOUND (off the bus) or
    // FT_DEVICE_NOT_OPENED (already open).
    usb::FtStatus openDevice();
    void closeDevice(uint64_t enumeration);  // releases the open of that arrival, if current

    // Brings the target and the UART up to the clock's time; the driver calls it first in
    // every call. Nothing happens while the board is off the bus.
    void advance();

    // Data path of the open device, with the fault switches and counters applied.
    usb::FtStatus write(std::span<const uint8_t> bytes, uint32_t* written);
    uint32_t read(uint8_t* out, uint32_t count);

    // The target socket; null is an empty socket (MISO floats high).
    void setTarget(std::unique_ptr<Target> target);
    Target* target() { return target_.get(); }
    template <class T>
    T* targetAs() {
        return dynamic_cast<T*>(target_.get());
    }
    // A chip of that kind with its default settings (None: an empty socket), and the AT89 in
    // the socket (null when there is none) for presetting memories and faults.
    void setChip(at89::ChipKind kind);
    at89::At89Chip* at89Chip() { return targetAs<at89::At89Chip>(); }

    // The UART to the target. An explicit peer is not owned: it must outlive the board or be
    // disconnected (null) first. sendToHost puts characters on RXD.
    void setUartPeer(UartPeer* peer);
    void sendToHost(std::span<const uint8_t> bytes, uint32_t baud) override;
    void sendFrameToHost(const mcs51::SerialFrame& frame) override;
    void setLoopback(bool on) { settings_.loopback = on; }

    // The configuration EEPROM; null takes it away, and FT_EE_Read and FT_EE_Program then
    // report FT_EEPROM_NOT_PRESENT. New contents show in identity() after the next
    // enumeration.
    void setConfigEeprom(std::unique_ptr<ConfigEeprom> eeprom) { eeprom_ = std::move(eeprom); }
    ConfigEeprom* configEeprom() { return eeprom_.get(); }
    Ft232rEeprom* ft232rEeprom() { return dynamic_cast<Ft232rEeprom*>(eeprom_.get()); }

    Ft232rModel& chip() { return chip_; }
    const Ft232rModel& chip() const { return chip_; }
    // Changes take effect at the next use (logCapacity only at construction).
    BoardSettings& settings() { return settings_; }
    BoardFaults& faults() { return faults_; }
    common::Clock& clock() { return clock_; }

    // Counters, the call log and the UART log; resetCounters() clears all three.
    const BoardCounters& counters() const { return counters_; }
    const BoundedLog<CallRecord>& callLog() const { return callLog_; }
    void resetCounters();
    // The driver reports every call here.
    void countCall(FtCall call, uint32_t purgeMask = 0);
    void recordCall(const CallRecord& record) { callLog_.push(record); }

  private:
    enum class Bus : uint8_t { Absent, Present, Cycling };

    void enumerate();
    void leaveBus(Bus next);
    void connectUartPeer(UartPeer* peer);
    UsbIdentity readIdentity() const;

    common::Clock& clock_;
    BoardSettings settings_;
    BoardCounters counters_;
    BoardFaults faults_;
    Ft232rModel chip_;
    std::unique_ptr<Target> target_;
    std::unique_ptr<ConfigEeprom> eeprom_;
    UartPeer* peer_ = nullptr;
    BoundedLog<CallRecord> callLog_;

    Bus bus_ = Bus::Absent;
    Duration returnAt_{};
    uint64_t enumeration_ = 0;
    uint64_t lastEnumeration_ = 0;
    bool opened_ = false;
    UsbIdentity identity_;
};

}  // namespace sim
