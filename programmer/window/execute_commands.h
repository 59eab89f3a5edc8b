#pragma once
// "Provést" and "Reset MCU" of the main window, run by the engine's execute sequence with the
// window as its host: the action and mode controls, the result labels, the images and the page
// control are the window's own.

#include <functional>

#include "programmer/isp/execute_sequence.h"

namespace programmer {

class MainForm;

class ExecuteCommands final : private isp::ExecuteHost {
  public:
    // Hooks itself to the window's two buttons until it is destroyed; the window must outlive
    // it. `resetLockBits` is the fuses window's ResetLockBits, due before a chip erase; while
    // there is no fuses window there are no lock-bit controls to reset.
    explicit ExecuteCommands(MainForm& form, std::function<void()> resetLockBits = {});
    ~ExecuteCommands() override;
    ExecuteCommands(const ExecuteCommands&) = delete;
    ExecuteCommands& operator=(const ExecuteCommands&) = delete;

    isp::ExecuteSequence& sequence() { return sequence_; }

  private:
    void InterfaceAndTimerControl(bool enabled) override;
    void ProgSettingsControl(bool enabled) override;
    isp::ExecuteSelection Selection() const override;
    void SetProgramStatus(bool ok) override;
    void SetVerifyStatus(bool ok) override;
    void SetReadStatusInVerify(bool ok) override;
    void ShowVerifyDifference(std::string_view memory, const isp::VerifyDifference& d) override;
    void ResetLockBits() override;
    void ShowMemoryPage(int index) override;
    const MemoryImage& FlashImage() const override;
    const MemoryImage& EepromImage() const override;
    MemoryImage& ReadEepromImage() override;
    uint16_t FlashPageSize() const override;
    uint16_t EepromPageSize() const override;

    MainForm& form_;
    std::function<void()> resetLockBits_;
    isp::ExecuteSequence sequence_;
};

}  // namespace programmer
