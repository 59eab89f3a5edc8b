#pragma once
// The main window's two target commands, toolkit-free: "Provést" runs the chosen actions in a
// fixed order (erase, program, verify, read the EEPROM back), "Reset MCU" pulses the target's
// reset. What they need of the window beyond the link's IspHost comes through ExecuteHost; the
// Qt main window, the command line and the tests implement it.

#include <cstdint>
#include <string_view>

#include "programmer/image/memory_image.h"
#include "programmer/isp/isp_link.h"
#include "programmer/isp/memory_operations.h"

namespace isp {

// The action and mode controls: Erase_CheckBox, Program_CheckBox, Verify_CheckBox,
// ReadEEPROM_CheckBox, isFLASH_CheckBox, isEEPROM_CheckBox and PageMode_RadioButton.
struct ExecuteSelection {
    bool erase = false;
    bool program = false;
    bool verify = false;
    bool readEeprom = false;
    bool flash = false;
    bool eeprom = false;
    bool pageMode = false;
};

class ExecuteHost {
  public:
    virtual ~ExecuteHost() = default;

    // The bracket of every long operation: false stops the device scan and disables the
    // controls, true restores them as board presence allows.
    virtual void InterfaceAndTimerControl(bool enabled) = 0;
    // Enables or disables the action and mode controls.
    virtual void ProgSettingsControl(bool enabled) = 0;
    // The action and mode controls as they stand; read once they have been disabled.
    virtual ExecuteSelection Selection() const = 0;

    // The result labels: "Zapsáno"/"Nezapsáno", "Ověřeno"/"Neověřeno", "Přečteno"/"Nepřečteno".
    virtual void SetProgramStatus(bool ok) = 0;
    virtual void SetVerifyStatus(bool ok) = 0;
    virtual void SetReadStatusInVerify(bool ok) = 0;

    // Where a verification found the target differing from the image: "FLASH" or "EEPROM",
    // the first differing byte's address and both values. Comes before "Chyba ověření!".
    virtual void ShowVerifyDifference(std::string_view memory, const VerifyDifference& d) = 0;

    // The fuses window's reset of its lock-bit controls, due before a chip erase.
    virtual void ResetLockBits() = 0;
    // Makes a page of MemoryGrid_PageControl active: 0 FLASH, 1 EEPROM, 2 "Čtení EEPROM".
    virtual void ShowMemoryPage(int index) = 0;

    virtual const programmer::MemoryImage& FlashImage() const = 0;
    virtual const programmer::MemoryImage& EepromImage() const = 0;
    virtual programmer::MemoryImage& ReadEepromImage() = 0;
    // FlashPageSize and EepromPageSize of the selected target.
    virtual uint16_t FlashPageSize() const = 0;
    virtual uint16_t EepromPageSize() const = 0;
};

class ExecuteSequence {
  public:
    // Link and host must outlive the sequence; the link's IspHost gives the waits, the status
    // line and the dialogs.
    ExecuteSequence(IspLink& link, ExecuteHost& host) : link_(link), host_(host), ops_(link) {
        ops_.setDifferenceReport(
            [this](const VerifyDifference& d) { host_.ShowVerifyDifference(memory_, d); });
    }
    ExecuteSequence(const ExecuteSequence&) = delete;
    ExecuteSequence& operator=(const ExecuteSequence&) = delete;

    // "Provést". Every path after the first step ends in Execute_ButtonClick_Exit.
    void Execute_ButtonClick();
    // Releases the link, then gives the action and mode controls and the interface back.
    void Execute_ButtonClick_Exit();
    // "Reset MCU": reset control high for one sample, then low for 500 ms, then the link
    // released so that the target runs.
    void Reset_ButtonClick();

    MemoryOperations& operations() { return ops_; }

  private:
    enum class Step { None, Program, Verify, Read };

    void RunSelected(const ExecuteSelection& selection);
    bool Erase();
    bool Program(const ExecuteSelection& selection);
    bool Verify(const ExecuteSelection& selection);
    void ReadEeprom(const ExecuteSelection& selection);
    void ShowError(std::string_view text);

    IspLink& link_;
    ExecuteHost& host_;
    MemoryOperations ops_;
    // Where a run stands, so that a cell that fails conversion can be named and its step's
    // label set.
    Step step_ = Step::None;
    const char* memory_ = "";
};

}  // namespace isp
