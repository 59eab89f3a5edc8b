#include "programmer/isp/exchange_frame.h"

namespace isp::frame {

bool AnyPollConfirms(IspLink& link, uint32_t firstAnswer, uint32_t polls,
                     const PollTarget& target) {
    const uint8_t* rx = link.usb().UsbRxBuffer.data();
    const bool expected = (target.written & 0x80) != 0;
    for (uint32_t j = 0; j < polls; ++j) {
        const uint32_t at = firstAnswer + j * kSamplesPerInstruction;
        if (((rx[at + static_cast<uint32_t>(target.answerSample)] & kPinMiso) != 0) == expected) {
            return true;
        }
    }
    return false;
}

Repolled Repoll(IspLink& link, const PollTarget& target, const Repolls& repolls) {
    for (uint32_t e = 0; e < repolls.exchanges; ++e) {
        link.host().ProcessEvents();
        link.TxLength = 0;
        for (uint32_t j = 0; j < repolls.pollsPerExchange; ++j) {
            Queue4(link, target.instruction, High(target.address), Low(target.address), 0xFF);
        }
        const bool exchanged = Exchange(link, nullptr);
        const bool confirmed =
            exchanged && AnyPollConfirms(link, kAnswerOffset, repolls.pollsPerExchange, target);
        Purge(link);
        if (!exchanged) {
            return {Repolled::TransferFailed, e + 1};
        }
        if (confirmed) {
            return {Repolled::Confirmed, e + 1};
        }
    }
    return {Repolled::TimedOut, repolls.exchanges};
}

}  // namespace isp::frame
