#pragma once
// Whole memories between the images and the target: programming, verification and the
// AT89S8253's data EEPROM read-back, each in byte mode and page mode. Instead of one USB write
// and one USB read per instruction, every operation queues the instructions of many units (a
// byte or a page) back to back into UsbTxBuffer, exchanges them with one write and one read of
// the same length (never above 65,536 bytes) and then evaluates the answers of everything it
// queued. A write is followed in the same exchange by reads of the written address (write
// polling); the time they take on the wire is the whole time the target has for the write.
//
// The images are read in place, cell by cell through HexToInt; the data path allocates nothing.
// Each operation processes the front end's events and sets the status line once per unit,
// reports its own failures and returns true on success. They expect the link to be in
// programming mode (SetupConnection).

#include <cstdint>
#include <string_view>

#include "common/hex_to_int.h"
#include "programmer/image/memory_image.h"
#include "programmer/isp/instructions.h"
#include "programmer/isp/isp_link.h"

namespace isp {

// An image cell whose text is not a hexadecimal number, met while an operation read it. The
// operation stops where it stands; the caller ends the run and reports it.
class CellConversionError : public common::HexConversionError {
  public:
    CellConversionError(uint32_t address, std::string_view text)
        : common::HexConversionError(text), address_(address) {}
    uint32_t address() const { return address_; }

  private:
    uint32_t address_;
};

// The value of the image's byte at the address; throws CellConversionError.
uint8_t CellValue(const programmer::MemoryImage& image, uint32_t address);

class MemoryOperations {
  public:
    // Write polling: reads queued after each write, and the bytes one unit takes in an exchange.
    static constexpr int kBytePolls = 22;
    static constexpr int kPagePolls = 27;
    static constexpr int32_t kByteWriteUnitSize = (1 + kBytePolls) * kSamplesPerInstruction;
    static constexpr int32_t kByteReadUnitSize = kSamplesPerInstruction;
    static constexpr int32_t PageWriteUnitSize(uint32_t pageSize) {
        return static_cast<int32_t>(3 + pageSize) * kSamplesPerByte +
               kPagePolls * kSamplesPerInstruction;
    }
    static constexpr int32_t PageReadUnitSize(uint32_t pageSize) {
        return static_cast<int32_t>(3 + pageSize) * kSamplesPerByte;
    }

    explicit MemoryOperations(IspLink& link) : link_(link) {}

    // Writes exactly the bytes whose cell flag is set, each followed by its polls.
    bool Program_ByteMode(const programmer::MemoryImage& image, uint8_t writeInstruction,
                          uint8_t pollInstruction);
    // Writes every page holding a row whose row flag is set, all its bytes (AT89S8253 only).
    bool Program_PageMode(const programmer::MemoryImage& image, uint16_t pageSize,
                          uint8_t writeInstruction, uint8_t pollInstruction);
    // Compares every byte of the memory, loaded or not, with the image.
    bool Verify_ByteMode(const programmer::MemoryImage& image, uint8_t readInstruction);
    bool Verify_PageMode(const programmer::MemoryImage& image, uint16_t pageSize,
                         uint8_t readInstruction);
    // Fills every cell of the read-back grid with the EEPROM byte as two upper-case digits.
    bool S8253_ReadEEPROM_ByteMode(programmer::MemoryImage& readBack);
    bool S8253_ReadEEPROM_PageMode(programmer::MemoryImage& readBack, uint16_t pageSize);
    // The same for any memory and its read instruction (the command line reads the FLASH back
    // with it); the page mode exists on the AT89S8253 only.
    bool Read_ByteMode(programmer::MemoryImage& readBack, uint8_t readInstruction);
    bool Read_PageMode(programmer::MemoryImage& readBack, uint16_t pageSize,
                       uint8_t readInstruction);

  private:
    IspLink& link_;
};

}  // namespace isp
