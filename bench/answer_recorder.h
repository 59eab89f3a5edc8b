#pragma once
// A driver in front of another one that records what the host got back from each write and
// read: the counts, and the bytes of every read. AnswerReplay plays it back.

#include <cstdint>
#include <vector>

#include "usb/ft_driver.h"

namespace bench {

struct AnswerRecording {
    std::vector<uint32_t> written;  // count reported by each write
    std::vector<uint32_t> read;     // count reported by each read
    std::vector<uint8_t> bytes;     // the bytes of all reads, back to back
};

class AnswerRecorder final : public usb::FtDriver {
  public:
    // The inner driver must outlive the recorder.
    AnswerRecorder(usb::FtDriver& inner, AnswerRecording& recording)
        : inner_(inner), recording_(recording) {}

    usb::FtStatus Write(usb::FtHandle h, const void* buffer, uint32_t toWrite,
                        uint32_t* written) override {
        const usb::FtStatus status = inner_.Write(h, buffer, toWrite, written);
        recording_.written.push_back(*written);
        return status;
    }
    usb::FtStatus Read(usb::FtHandle h, void* buffer, uint32_t toRead,
                       uint32_t* returned) override {
        const usb::FtStatus status = inner_.Read(h, buffer, toRead, returned);
        const auto* in = static_cast<const uint8_t*>(buffer);
        recording_.read.push_back(*returned);
        recording_.bytes.insert(recording_.bytes.end(), in, in + *returned);
        return status;
    }

    usb::FtStatus Open(int index, usb::FtHandle* h) override { return inner_.Open(index, h); }
    usb::FtStatus Close(usb::FtHandle h) override { return inner_.Close(h); }
    usb::FtStatus ResetDevice(usb::FtHandle h) override { return inner_.ResetDevice(h); }
    usb::FtStatus SetBaudRate(usb::FtHandle h, uint32_t baud) override {
        return inner_.SetBaudRate(h, baud);
    }
    usb::FtStatus SetDataCharacteristics(usb::FtHandle h, uint8_t w, uint8_t s,
                                         uint8_t p) override {
        return inner_.SetDataCharacteristics(h, w, s, p);
    }
    usb::FtStatus SetFlowControl(usb::FtHandle h, uint16_t mode, uint8_t on, uint8_t off) override {
        return inner_.SetFlowControl(h, mode, on, off);
    }
    usb::FtStatus Purge(usb::FtHandle h, uint32_t mask) override { return inner_.Purge(h, mask); }
    usb::FtStatus GetQueueStatus(usb::FtHandle h, uint32_t* rx) override {
        return inner_.GetQueueStatus(h, rx);
    }
    usb::FtStatus SetBitMode(usb::FtHandle h, uint8_t mask, uint8_t mode) override {
        return inner_.SetBitMode(h, mask, mode);
    }
    usb::FtStatus CyclePort(usb::FtHandle h) override { return inner_.CyclePort(h); }
    usb::FtStatus EE_Read(usb::FtHandle h, usb::FtProgramData* d) override {
        return inner_.EE_Read(h, d);
    }
    usb::FtStatus EE_Program(usb::FtHandle h, usb::FtProgramData* d) override {
        return inner_.EE_Program(h, d);
    }

  private:
    usb::FtDriver& inner_;
    AnswerRecording& recording_;
};

}  // namespace bench
