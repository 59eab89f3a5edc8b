#include "programmer/window/execute_commands.h"

#include <QCheckBox>
#include <QRadioButton>
#include <QTabWidget>

#include "programmer/window/main_form.h"

namespace programmer {

ExecuteCommands::ExecuteCommands(MainForm& form, std::function<void()> resetLockBits)
    : form_(form), resetLockBits_(std::move(resetLockBits)), sequence_(form.link(), *this) {
    form_.setExecuteHandler([this] { sequence_.Execute_ButtonClick(); });
    form_.setResetHandler([this] { sequence_.Reset_ButtonClick(); });
}

ExecuteCommands::~ExecuteCommands() {
    form_.setExecuteHandler({});
    form_.setResetHandler({});
}

void ExecuteCommands::InterfaceAndTimerControl(bool enabled) {
    form_.InterfaceAndTimerControl(enabled);
}

void ExecuteCommands::ProgSettingsControl(bool enabled) {
    form_.ProgSettingsControl(enabled);
}

isp::ExecuteSelection ExecuteCommands::Selection() const {
    return {.erase = form_.eraseCheckBox()->isChecked(),
            .program = form_.programCheckBox()->isChecked(),
            .verify = form_.verifyCheckBox()->isChecked(),
            .readEeprom = form_.readEepromCheckBox()->isChecked(),
            .flash = form_.isFlashCheckBox()->isChecked(),
            .eeprom = form_.isEepromCheckBox()->isChecked(),
            .pageMode = form_.pageModeRadioButton()->isChecked()};
}

void ExecuteCommands::SetProgramStatus(bool ok) {
    form_.SetProgramStatus(ok);
}

void ExecuteCommands::SetVerifyStatus(bool ok) {
    form_.SetVerifyStatus(ok);
}

void ExecuteCommands::SetReadStatusInVerify(bool ok) {
    form_.SetReadStatusInVerify(ok);
}

void ExecuteCommands::ShowVerifyDifference(std::string_view memory,
                                           const isp::VerifyDifference& d) {
    form_.ShowVerifyDifference(memory, d.address, d.expected, d.read);
}

void ExecuteCommands::ResetLockBits() {
    if (resetLockBits_) {
        resetLockBits_();
    }
}

void ExecuteCommands::ShowMemoryPage(int index) {
    form_.memoryGridPageControl()->setCurrentIndex(index);
}

const MemoryImage& ExecuteCommands::FlashImage() const {
    return form_.flashImage();
}

const MemoryImage& ExecuteCommands::EepromImage() const {
    return form_.eepromImage();
}

MemoryImage& ExecuteCommands::ReadEepromImage() {
    return form_.readEepromImage();
}

uint16_t ExecuteCommands::FlashPageSize() const {
    return form_.FlashPageSize();
}

uint16_t ExecuteCommands::EepromPageSize() const {
    return form_.EepromPageSize();
}

}  // namespace programmer
