#pragma once
// The board's USB chip, an FT232R, at the level of its pins and queues: serial (UART) mode and
// synchronous bit-bang mode, the receive queue, the line settings, and the modelled time of
// the wire. The device's presence on the bus and its handles are SimBoard's and SimDriver's.

#include <cstdint>
#include <deque>
#include <span>

#include "common/clock.h"
#include "sim/board_counters.h"
#include "sim/board_settings.h"
#include "sim/bounded_log.h"
#include "sim/target.h"
#include "sim/uart_peer.h"
#include "sim/uart_receiver.h"

namespace sim {

// The board's wiring of the chip's data pins.
namespace pins {
inline constexpr uint8_t kTxd = 0x01;           // D0: UART to the target in serial mode
inline constexpr uint8_t kRxd = 0x02;           // D1: UART from the target in serial mode
inline constexpr uint8_t kResetControl = 0x08;  // D3 (CTS#) out: 0 holds the target's RST high
inline constexpr uint8_t kMiso = 0x20;          // D5 (DSR#) in: data from the target
inline constexpr uint8_t kSck = 0x40;           // D6 (DCD#) out: serial clock to the target
inline constexpr uint8_t kMosi = 0x80;          // D7 (RI#) out: data to the target
}  // namespace pins

enum class ChipMode : uint8_t { Serial, SyncBitBang };

// The line as the host last set it; the chip's power-up values are 9600 baud, 8N1, no flow.
struct LineSettings {
    uint32_t baudRate = 9600;
    uint8_t wordLength = usb::FT_BITS_8;
    uint8_t stopBits = usb::FT_STOP_BITS_1;
    uint8_t parity = usb::FT_PARITY_NONE;
    uint16_t flowControl = usb::FT_FLOW_NONE;
    uint8_t xon = 0x11;
    uint8_t xoff = 0x13;
    bool operator==(const LineSettings&) const = default;
};

class Ft232rModel {
  public:
    // Clock, settings and counters belong to the board and outlive the chip.
    Ft232rModel(common::Clock& clock, const BoardSettings& settings, BoardCounters& counters);

    // What the pins are wired to; both may be null (an empty socket, no UART peer).
    void connectTarget(Target* target);
    void connectUart(UartPeer* peer) { peer_ = peer; }

    // Power from the bus: up gives the chip's reset state (serial mode, all pins inputs, output
    // latch 0xFF, 9600 8N1, queue empty); down releases the pins and loses the queue.
    void powerUp();
    void powerDown();
    bool powered() const { return powered_; }

    // Brings the wire up to the clock's time: the target catches up (a running CPU executes up
    // to now) and the UART receiver takes what the target sent meanwhile.
    void advance();

    // Host calls, on a device the driver has opened. A write sends every byte: in bit-bang
    // mode each byte first samples the pins into the receive queue and then drives the new
    // outputs; in serial mode each byte goes out on TXD as one character.
    void write(std::span<const uint8_t> bytes);
    // Takes up to min(count, limit) queued bytes into out; when fewer are queued than count,
    // the read first waits until they are, at most the read time-out, and takes what arrived
    // meanwhile. Each step of the wait takes its time on the clock.
    uint32_t read(uint8_t* out, uint32_t count, uint32_t limit);
    void purge(uint32_t mask);  // FT_PURGE_RX empties the receive queue; TX is always empty
    void resetDevice();         // empties the queues; mode, latch and line stay
    uint32_t queueLength() const { return static_cast<uint32_t>(rx_.size()); }
    bool setBaudRate(uint32_t baud);  // false: not achievable by the chip's divider
    bool setDataCharacteristics(uint8_t wordLength, uint8_t stopBits, uint8_t parity);
    bool setFlowControl(uint16_t mode, uint8_t xon, uint8_t xoff);
    bool setBitMode(uint8_t mask, uint8_t mode);  // only RESET and SYNC_BITBANG are modelled

    // Characters from the target on RXD, sent at `baud`. Only serial mode receives them, as
    // they were sent.
    void receiveFromTarget(std::span<const uint8_t> bytes, uint32_t baud);
    // A character as the target's UART put it on RXD. In serial mode the chip's receiver
    // samples it at the line's rate and format when the wire's time passes its stop bit (a
    // framing error is counted, the byte queued all the same); in bit-bang mode it is lost.
    void receiveFrame(const mcs51::SerialFrame& frame);

    // The chip's divider makes 3 MBd, 2 MBd or 3 MBd / (2 .. 16383.875 in eighths); a rate
    // more than 3 % from all of them is rejected.
    static bool baudRateAchievable(uint32_t baud);

    // Inspection.
    ChipMode mode() const { return mode_; }
    uint8_t directionMask() const { return mask_; }
    uint8_t outputLatch() const { return latch_; }
    uint8_t pinLevels() const;  // what a bit-bang sample reads now
    TargetPins targetPins() const;
    const LineSettings& line() const { return line_; }
    uint64_t sampleRate() const {  // bit-bang bytes per second
        return uint64_t{line_.baudRate} * settings_.bitBangClockPerBaud;
    }
    Duration wireTime() const { return wire_; }  // end of the last modelled activity
    const BoundedLog<UartByte>& uartLog() const { return uartLog_; }
    void clearUartLog() { uartLog_.clear(); }

  private:
    Duration syncTime();  // wire time caught up with the clock
    void updatePins();    // tells the target when its pins changed
    void enqueue(uint8_t byte);
    void writeBitBang(std::span<const uint8_t> bytes, Duration start);
    void writeSerial(std::span<const uint8_t> bytes, Duration start);
    uint32_t frameBits() const;
    void receiveUntil(Duration t);  // the receiver decodes the line up to t

    common::Clock& clock_;
    const BoardSettings& settings_;
    BoardCounters& counters_;
    Target* target_ = nullptr;
    UartPeer* peer_ = nullptr;

    bool powered_ = false;
    ChipMode mode_ = ChipMode::Serial;
    uint8_t mask_ = 0;
    uint8_t latch_ = 0xFF;
    LineSettings line_;
    std::deque<uint8_t> rx_;
    UartReceiver receiver_;  // RXD in serial mode
    Duration wire_{};
    TargetPins driven_;  // last pins the target was told
    bool drivenValid_ = false;
    BoundedLog<UartByte> uartLog_;
};

}  // namespace sim
