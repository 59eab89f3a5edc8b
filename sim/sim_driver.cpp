#include "sim/sim_driver.h"

#include <span>

namespace sim {

namespace {

// Handle numbers look like aligned addresses but are only keys of the table.
constexpr uint64_t kFirstHandle = 0x5100;
constexpr uint64_t kHandleStep = 0x10;
// The driver reads and writes the configuration EEPROM a 16-bit word per control request: 64
// of them for the FT232R's 128 bytes.
constexpr auto kEepromWords = static_cast<uint32_t>(Ft232rEeprom::kSize / 2);

uint64_t numberOf(usb::FtHandle handle) {
    return reinterpret_cast<std::uintptr_t>(handle);
}

usb::FtHandle handleOf(uint64_t number) {
    return reinterpret_cast<usb::FtHandle>(static_cast<std::uintptr_t>(number));
}

}  // namespace

SimDriver::SimDriver(SimBoard& board) : board_(board), nextHandle_(kFirstHandle) {}

SimDriver::SimDriver(std::unique_ptr<SimBoard> board)
    : ownBoard_(std::move(board)), board_(*ownBoard_), nextHandle_(kFirstHandle) {}

template <class Body>
usb::FtStatus SimDriver::call(FtCall which, usb::FtHandle handle, std::array<uint32_t, 3> args,
                              Body&& body) {
    // Time has passed since the last call: a target running its program catches up first.
    board_.advance();
    board_.countCall(which, which == FtCall::Purge ? args[0] : 0);
    CallRecord record{.call = which, .handle = numberOf(handle), .args = args};
    const auto injected = board_.faults().onCall(which);
    record.status = injected ? *injected : body(record);
    board_.recordCall(record);
    return record.status;
}

usb::FtStatus SimDriver::checkOpen(usb::FtHandle handle) {
    const auto it = handles_.find(numberOf(handle));
    if (it == handles_.end()) {
        return usb::FT_INVALID_HANDLE;
    }
    return board_.enumeration() == it->second ? usb::FT_OK : usb::FT_IO_ERROR;
}

usb::FtStatus SimDriver::Open(int deviceIndex, usb::FtHandle* handle) {
    return call(FtCall::Open, nullptr, {static_cast<uint32_t>(deviceIndex)},
                [&](CallRecord& r) -> usb::FtStatus {
                    if (handle == nullptr) {
                        return usb::FT_INVALID_PARAMETER;
                    }
                    // One board: the driver lists one device at most.
                    if (deviceIndex != 0) {
                        return usb::FT_DEVICE_NOT_FOUND;
                    }
                    const usb::FtStatus status = board_.openDevice();
                    if (status != usb::FT_OK) {
                        return status;
                    }
                    const uint64_t number = nextHandle_;
                    nextHandle_ += kHandleStep;
                    handles_[number] = board_.enumeration();
                    *handle = handleOf(number);
                    r.handle = number;
                    return usb::FT_OK;
                });
}

usb::FtStatus SimDriver::Close(usb::FtHandle handle) {
    return call(FtCall::Close, handle, {}, [&](CallRecord&) -> usb::FtStatus {
        const auto it = handles_.find(numberOf(handle));
        if (it == handles_.end()) {
            return usb::FT_INVALID_HANDLE;
        }
        board_.closeDevice(it->second);
        handles_.erase(it);
        return usb::FT_OK;
    });
}

usb::FtStatus SimDriver::Read(usb::FtHandle handle, void* buffer, uint32_t toRead,
                              uint32_t* returned) {
    if (returned != nullptr) {
        *returned = 0;
    }
    return call(FtCall::Read, handle, {toRead}, [&](CallRecord& r) -> usb::FtStatus {
        if (const usb::FtStatus status = checkOpen(handle)) {
            return status;
        }
        if (returned == nullptr || (buffer == nullptr && toRead > 0)) {
            return usb::FT_INVALID_PARAMETER;
        }
        *returned = board_.read(static_cast<uint8_t*>(buffer), toRead);
        r.result = *returned;
        return usb::FT_OK;
    });
}

usb::FtStatus SimDriver::Write(usb::FtHandle handle, const void* buffer, uint32_t toWrite,
                               uint32_t* written) {
    if (written != nullptr) {
        *written = 0;
    }
    return call(FtCall::Write, handle, {toWrite}, [&](CallRecord& r) -> usb::FtStatus {
        if (const usb::FtStatus status = checkOpen(handle)) {
            return status;
        }
        if (written == nullptr || (buffer == nullptr && toWrite > 0)) {
            return usb::FT_INVALID_PARAMETER;
        }
        const std::span bytes(static_cast<const uint8_t*>(buffer), toWrite);
        const usb::FtStatus status = board_.write(bytes, written);
        r.result = *written;
        return status;
    });
}

usb::FtStatus SimDriver::ResetDevice(usb::FtHandle handle) {
    return call(FtCall::ResetDevice, handle, {}, [&](CallRecord&) -> usb::FtStatus {
        if (const usb::FtStatus status = checkOpen(handle)) {
            return status;
        }
        board_.resetDevice();
        return usb::FT_OK;
    });
}

usb::FtStatus SimDriver::SetBaudRate(usb::FtHandle handle, uint32_t baudRate) {
    return call(FtCall::SetBaudRate, handle, {baudRate}, [&](CallRecord&) -> usb::FtStatus {
        if (const usb::FtStatus status = checkOpen(handle)) {
            return status;
        }
        // The driver refuses a rate the divider cannot make without asking the chip.
        if (!Ft232rModel::baudRateAchievable(baudRate)) {
            return usb::FT_INVALID_BAUD_RATE;
        }
        board_.controlRequest([&](Ft232rModel& chip) { return chip.setBaudRate(baudRate); });
        return usb::FT_OK;
    });
}

usb::FtStatus SimDriver::SetDataCharacteristics(usb::FtHandle handle, uint8_t wordLength,
                                                uint8_t stopBits, uint8_t parity) {
    return call(FtCall::SetDataCharacteristics, handle, {wordLength, stopBits, parity},
                [&](CallRecord&) -> usb::FtStatus {
                    if (const usb::FtStatus status = checkOpen(handle)) {
                        return status;
                    }
                    return board_.controlRequest([&](Ft232rModel& chip) {
                        return chip.setDataCharacteristics(wordLength, stopBits, parity);
                    })
                               ? usb::FT_OK
                               : usb::FT_INVALID_PARAMETER;
                });
}

usb::FtStatus SimDriver::SetFlowControl(usb::FtHandle handle, uint16_t mode, uint8_t xon,
                                        uint8_t xoff) {
    return call(
        FtCall::SetFlowControl, handle, {mode, xon, xoff}, [&](CallRecord&) -> usb::FtStatus {
            if (const usb::FtStatus status = checkOpen(handle)) {
                return status;
            }
            return board_.controlRequest(
                       [&](Ft232rModel& chip) { return chip.setFlowControl(mode, xon, xoff); })
                       ? usb::FT_OK
                       : usb::FT_INVALID_PARAMETER;
        });
}

usb::FtStatus SimDriver::Purge(usb::FtHandle handle, uint32_t mask) {
    return call(FtCall::Purge, handle, {mask}, [&](CallRecord&) -> usb::FtStatus {
        if (const usb::FtStatus status = checkOpen(handle)) {
            return status;
        }
        board_.purge(mask);
        return usb::FT_OK;
    });
}

usb::FtStatus SimDriver::GetQueueStatus(usb::FtHandle handle, uint32_t* rxBytes) {
    return call(FtCall::GetQueueStatus, handle, {}, [&](CallRecord& r) -> usb::FtStatus {
        if (const usb::FtStatus status = checkOpen(handle)) {
            return status;
        }
        if (rxBytes == nullptr) {
            return usb::FT_INVALID_PARAMETER;
        }
        *rxBytes = board_.queueLength();
        r.result = *rxBytes;
        return usb::FT_OK;
    });
}

usb::FtStatus SimDriver::SetBitMode(usb::FtHandle handle, uint8_t mask, uint8_t mode) {
    return call(FtCall::SetBitMode, handle, {mask, mode}, [&](CallRecord&) -> usb::FtStatus {
        if (const usb::FtStatus status = checkOpen(handle)) {
            return status;
        }
        if (mode != usb::FT_BITMODE_RESET && mode != usb::FT_BITMODE_SYNC_BITBANG) {
            return usb::FT_INVALID_PARAMETER;
        }
        board_.controlRequest([&](Ft232rModel& chip) { return chip.setBitMode(mask, mode); });
        return usb::FT_OK;
    });
}

usb::FtStatus SimDriver::CyclePort(usb::FtHandle handle) {
    return call(FtCall::CyclePort, handle, {}, [&](CallRecord&) -> usb::FtStatus {
        if (const usb::FtStatus status = checkOpen(handle)) {
            return status;
        }
        board_.cyclePort();
        return usb::FT_OK;
    });
}

usb::FtStatus SimDriver::EE_Read(usb::FtHandle handle, usb::FtProgramData* data) {
    return call(FtCall::EE_Read, handle, {}, [&](CallRecord&) -> usb::FtStatus {
        if (const usb::FtStatus status = checkOpen(handle)) {
            return status;
        }
        if (data == nullptr) {
            return usb::FT_INVALID_PARAMETER;
        }
        ConfigEeprom* eeprom = board_.configEeprom();
        if (eeprom == nullptr) {
            return usb::FT_EEPROM_NOT_PRESENT;
        }
        return board_.controlRequest([&](Ft232rModel&) { return eeprom->read(data); },
                                     kEepromWords);
    });
}

usb::FtStatus SimDriver::EE_Program(usb::FtHandle handle, usb::FtProgramData* data) {
    return call(FtCall::EE_Program, handle, {}, [&](CallRecord&) -> usb::FtStatus {
        if (const usb::FtStatus status = checkOpen(handle)) {
            return status;
        }
        if (data == nullptr) {
            return usb::FT_INVALID_PARAMETER;
        }
        ConfigEeprom* eeprom = board_.configEeprom();
        if (eeprom == nullptr) {
            return usb::FT_EEPROM_NOT_PRESENT;
        }
        return board_.controlRequest([&](Ft232rModel&) { return eeprom->program(data); },
                                     kEepromWords);
    });
}

}  // namespace sim
