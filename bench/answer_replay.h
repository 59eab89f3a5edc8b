#pragma once
// Plays an AnswerRecording back to the host: each write reports its recorded count, each read
// copies its recorded bytes; nothing is simulated, so timing the host over it leaves the
// board's cost out. Every other call succeeds.

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "bench/answer_recorder.h"
#include "usb/ft_driver.h"

namespace bench {

class AnswerReplay final : public usb::FtDriver {
  public:
    explicit AnswerReplay(const AnswerRecording& recording) : recording_(recording) {}

    void rewind() { writes_ = reads_ = offset_ = 0; }
    // True when the host made exactly the recorded transfers.
    bool consumed() const {
        return writes_ == recording_.written.size() && reads_ == recording_.read.size();
    }

    usb::FtStatus Write(usb::FtHandle, const void*, uint32_t toWrite, uint32_t* written) override {
        *written = writes_ < recording_.written.size() ? recording_.written[writes_++] : 0;
        return *written == toWrite ? usb::FT_OK : usb::FT_IO_ERROR;
    }
    usb::FtStatus Read(usb::FtHandle, void* buffer, uint32_t toRead, uint32_t* returned) override {
        *returned = reads_ < recording_.read.size() ? recording_.read[reads_++] : 0;
        auto* out = static_cast<uint8_t*>(buffer);
        std::copy_n(recording_.bytes.begin() + static_cast<std::ptrdiff_t>(offset_), *returned,
                    out);
        offset_ += *returned;
        return *returned == toRead ? usb::FT_OK : usb::FT_IO_ERROR;
    }

    usb::FtStatus Open(int, usb::FtHandle* h) override {
        *h = this;
        return usb::FT_OK;
    }
    usb::FtStatus Close(usb::FtHandle) override { return usb::FT_OK; }
    usb::FtStatus ResetDevice(usb::FtHandle) override { return usb::FT_OK; }
    usb::FtStatus SetBaudRate(usb::FtHandle, uint32_t) override { return usb::FT_OK; }
    usb::FtStatus SetDataCharacteristics(usb::FtHandle, uint8_t, uint8_t, uint8_t) override {
        return usb::FT_OK;
    }
    usb::FtStatus SetFlowControl(usb::FtHandle, uint16_t, uint8_t, uint8_t) override {
        return usb::FT_OK;
    }
    usb::FtStatus Purge(usb::FtHandle, uint32_t) override { return usb::FT_OK; }
    usb::FtStatus GetQueueStatus(usb::FtHandle, uint32_t* rx) override {
        *rx = 0;
        return usb::FT_OK;
    }
    usb::FtStatus SetBitMode(usb::FtHandle, uint8_t, uint8_t) override { return usb::FT_OK; }
    usb::FtStatus CyclePort(usb::FtHandle) override { return usb::FT_OK; }
    usb::FtStatus EE_Read(usb::FtHandle, usb::FtProgramData*) override { return usb::FT_OK; }
    usb::FtStatus EE_Program(usb::FtHandle, usb::FtProgramData*) override { return usb::FT_OK; }

  private:
    const AnswerRecording& recording_;
    size_t writes_ = 0;
    size_t reads_ = 0;
    size_t offset_ = 0;
};

}  // namespace bench
