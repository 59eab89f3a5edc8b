#include "programmer/isp/memory_operations.h"

namespace isp {

namespace {

using programmer::MemoryImage;

constexpr int32_t kExchangeLimit = static_cast<int32_t>(usb::UsbDevice::kBufferSize);
// The target shifts its answer out during the fourth byte of an instruction.
constexpr uint32_t kAnswerOffset = 3 * kSamplesPerByte;
// The AT89S8253 (the only target with pages and a data EEPROM) answers at sample 3.
constexpr int kS8253AnswerSample = 3;

enum class Kind { Programming, Verification, Reading };

constexpr int StatusKind(Kind kind) {
    switch (kind) {
        case Kind::Programming:
            return 2;
        case Kind::Verification:
            return 3;
        case Kind::Reading:
            return 4;
    }
    return 0;
}

uint32_t Percent(uint32_t unit, uint32_t last) {
    return last == 0 ? 100 : unit * 100 / last;
}

uint8_t High(uint32_t address) {
    return static_cast<uint8_t>(address >> 8);
}
uint8_t Low(uint32_t address) {
    return static_cast<uint8_t>(address & 0xFF);
}

void Queue4(IspLink& link, uint8_t b1, uint8_t b2, uint8_t b3, uint8_t b4) {
    link.InsertByteToBuffer(b1);
    link.InsertByteToBuffer(b2);
    link.InsertByteToBuffer(b3);
    link.InsertByteToBuffer(b4);
}

// A write is confirmed when a poll answer's bit 7 (the first bit out) equals bit 7 of the value
// written: while the target is still writing, DATA polling returns its complement.
bool AnyPollConfirms(IspLink& link, uint32_t firstAnswer, int polls, uint8_t written,
                     int answerSample) {
    const uint8_t* rx = link.usb().UsbRxBuffer.data();
    const bool expected = (written & 0x80) != 0;
    for (int j = 0; j < polls; ++j) {
        const uint32_t at = firstAnswer + static_cast<uint32_t>(j) * kSamplesPerInstruction;
        if (((rx[at + static_cast<uint32_t>(answerSample)] & kPinMiso) != 0) == expected) {
            return true;
        }
    }
    return false;
}

void ShowError(IspLink& link, const char* text) {
    link.host().dialogs().message(common::DialogKind::Error, text);
}

// The frame all six operations share. For every unit: process events, queue the unit's
// instructions if it holds data, flush when the queue has no room for one more unit or the
// unit is the last, set the status line. A flush exchanges the queue and evaluates the answers
// of the units queued since the previous flush, the k-th of them at offset k * unit size.
template <class Units>
bool RunUnits(IspLink& link, Kind kind, Units& units, uint32_t unitCount, int32_t unitSize,
              bool eventsBeforeFlush) {
    IspHost& host = link.host();
    usb::UsbDevice& usb = link.usb();
    const uint32_t last = unitCount - 1;
    uint32_t cursor = 0;
    link.TxLength = 0;
    for (uint32_t unit = 0; unit < unitCount; ++unit) {
        host.ProcessEvents();
        if (units.holdsData(unit)) {
            units.queue(unit);
        }
        bool ok = true;
        if (link.TxLength > kExchangeLimit - unitSize || unit == last) {
            if (eventsBeforeFlush) {
                host.ProcessEvents();
            }
            const auto length = static_cast<uint32_t>(link.TxLength);
            if (usb.WriteUsbDevice(length) != length || usb.ReadUsbDevice(length) != length) {
                if (kind == Kind::Programming) {
                    ShowError(link, "Chyba zápisu!");
                }
                return false;
            }
            uint32_t offset = 0;
            for (uint32_t x = cursor; x <= unit && ok; ++x) {
                if (units.holdsData(x)) {
                    ok = units.evaluate(x, offset);
                    offset += static_cast<uint32_t>(unitSize);
                }
            }
            if (!ok && kind == Kind::Programming) {
                ShowError(link, "Vypršel časový limit zápisu bloku!");
                return false;
            }
            cursor = unit + 1;
            // Results not examined: what a failed purge leaves shows up in the next exchange.
            usb.PurgeUsbTransmit();
            usb.PurgeUsbReceive();
            link.TxLength = 0;
        }
        host.SetStatus(StatusKind(kind), Percent(unit, last));
        if (!ok) {
            if constexpr (requires { units.sink.ReportDifference(); }) {
                units.sink.ReportDifference();
            }
            ShowError(link, "Chyba ověření!");
            return false;
        }
    }
    return true;
}

struct ByteWrites {
    IspLink& link;
    const MemoryImage& image;
    uint8_t write;
    uint8_t poll;
    int answerSample;

    bool holdsData(uint32_t a) const {
        return image.cellFlag(static_cast<int>(a % MemoryImage::kColumns),
                              static_cast<int>(a / MemoryImage::kColumns));
    }
    void queue(uint32_t a) {
        Queue4(link, write, High(a), Low(a), CellValue(image, a));
        for (int j = 0; j < MemoryOperations::kBytePolls; ++j) {
            Queue4(link, poll, High(a), Low(a), 0xFF);
        }
    }
    bool evaluate(uint32_t a, uint32_t offset) {
        return AnyPollConfirms(link, offset + kSamplesPerInstruction + kAnswerOffset,
                               MemoryOperations::kBytePolls, CellValue(image, a), answerSample);
    }
};

struct PageWrites {
    IspLink& link;
    const MemoryImage& image;
    uint32_t pageSize;
    uint8_t write;
    uint8_t poll;

    bool holdsData(uint32_t q) const {
        const uint32_t rows = pageSize / MemoryImage::kColumns;
        for (uint32_t r = q * rows; r < (q + 1) * rows; ++r) {
            if (image.rowFlag(static_cast<int>(r))) {
                return true;
            }
        }
        return false;
    }
    void queue(uint32_t q) {
        const uint32_t start = q * pageSize;
        const uint32_t lastAddress = start + pageSize - 1;
        link.InsertByteToBuffer(write);
        link.InsertByteToBuffer(High(start));
        link.InsertByteToBuffer(Low(start));
        for (uint32_t i = 0; i < pageSize; ++i) {
            link.InsertByteToBuffer(CellValue(image, start + i));
        }
        // The page is written as a whole; polling its last byte tells when it is done.
        for (int j = 0; j < MemoryOperations::kPagePolls; ++j) {
            Queue4(link, poll, High(lastAddress), Low(lastAddress), 0xFF);
        }
    }
    bool evaluate(uint32_t q, uint32_t offset) {
        const uint32_t lastAddress = q * pageSize + pageSize - 1;
        return AnyPollConfirms(link, offset + (3 + pageSize) * kSamplesPerByte + kAnswerOffset,
                               MemoryOperations::kPagePolls, CellValue(image, lastAddress),
                               kS8253AnswerSample);
    }
};

// Where a read byte goes: compared with an image, or stored into the read-back grid.
struct CompareWith {
    const MemoryImage& image;
    const std::function<void(const VerifyDifference&)>& report;
    VerifyDifference found{};

    bool operator()(uint32_t address, uint8_t value) {
        const uint8_t expected = CellValue(image, address);
        found = {address, expected, value};
        return value == expected;
    }
    // The byte that stopped the comparison, to whoever asked to know it.
    void ReportDifference() const {
        if (report) {
            report(found);
        }
    }
};

struct StoreInto {
    MemoryImage& image;
    bool operator()(uint32_t address, uint8_t value) const {
        static constexpr char kDigits[] = "0123456789ABCDEF";
        const char text[2] = {kDigits[value >> 4], kDigits[value & 0x0F]};
        image.setCell(address, std::string_view(text, 2));
        return true;
    }
};

template <class Sink>
struct ByteReads {
    IspLink& link;
    Sink sink;
    uint8_t read;
    int answerSample;

    bool holdsData(uint32_t) const { return true; }
    void queue(uint32_t a) { Queue4(link, read, High(a), Low(a), 0xFF); }
    bool evaluate(uint32_t a, uint32_t offset) {
        return sink(a, link.DecodeByte(offset + kAnswerOffset, answerSample));
    }
};

template <class Sink>
struct PageReads {
    IspLink& link;
    Sink sink;
    uint32_t pageSize;
    uint8_t read;

    bool holdsData(uint32_t) const { return true; }
    void queue(uint32_t q) {
        const uint32_t start = q * pageSize;
        link.InsertByteToBuffer(read);
        link.InsertByteToBuffer(High(start));
        link.InsertByteToBuffer(Low(start));
        for (uint32_t i = 0; i < pageSize; ++i) {
            link.InsertByteToBuffer(0xFF);
        }
    }
    bool evaluate(uint32_t q, uint32_t offset) {
        // The page's bytes come out in the data slots after the three header bytes.
        for (uint32_t i = 0; i < pageSize; ++i) {
            const uint32_t at = offset + (3 + i) * kSamplesPerByte;
            if (!sink(q * pageSize + i, link.DecodeByte(at, kS8253AnswerSample))) {
                return false;
            }
        }
        return true;
    }
};

bool UsablePageSize(const MemoryImage& image, uint16_t pageSize) {
    return pageSize != 0 && pageSize % MemoryImage::kColumns == 0 &&
           image.sizeBytes() % pageSize == 0;
}

}  // namespace

uint8_t CellValue(const MemoryImage& image, uint32_t address) {
    try {
        return static_cast<uint8_t>(common::HexToInt(image.cellAt(address)));
    } catch (const common::HexConversionError& e) {
        throw CellConversionError(address, e.text());
    }
}

bool MemoryOperations::Program_ByteMode(const MemoryImage& image, uint8_t writeInstruction,
                                        uint8_t pollInstruction) {
    ByteWrites units{link_, image, writeInstruction, pollInstruction, link_.AnswerSample()};
    return RunUnits(link_, Kind::Programming, units, image.sizeBytes(), kByteWriteUnitSize, true);
}

bool MemoryOperations::Program_PageMode(const MemoryImage& image, uint16_t pageSize,
                                        uint8_t writeInstruction, uint8_t pollInstruction) {
    if (!UsablePageSize(image, pageSize)) {
        return false;
    }
    PageWrites units{link_, image, pageSize, writeInstruction, pollInstruction};
    return RunUnits(link_, Kind::Programming, units, image.sizeBytes() / pageSize,
                    PageWriteUnitSize(pageSize), false);
}

bool MemoryOperations::Verify_ByteMode(const MemoryImage& image, uint8_t readInstruction) {
    ByteReads<CompareWith> units{
        link_, {image, differenceReport_}, readInstruction, link_.AnswerSample()};
    return RunUnits(link_, Kind::Verification, units, image.sizeBytes(), kByteReadUnitSize, false);
}

bool MemoryOperations::Verify_PageMode(const MemoryImage& image, uint16_t pageSize,
                                       uint8_t readInstruction) {
    if (!UsablePageSize(image, pageSize)) {
        return false;
    }
    PageReads<CompareWith> units{link_, {image, differenceReport_}, pageSize, readInstruction};
    return RunUnits(link_, Kind::Verification, units, image.sizeBytes() / pageSize,
                    PageReadUnitSize(pageSize), false);
}

bool MemoryOperations::S8253_ReadEEPROM_ByteMode(MemoryImage& readBack) {
    ByteReads<StoreInto> units{link_, {readBack}, kReadEepromByte, kS8253AnswerSample};
    return RunUnits(link_, Kind::Reading, units, readBack.sizeBytes(), kByteReadUnitSize, false);
}

bool MemoryOperations::S8253_ReadEEPROM_PageMode(MemoryImage& readBack, uint16_t pageSize) {
    if (!UsablePageSize(readBack, pageSize)) {
        return false;
    }
    PageReads<StoreInto> units{link_, {readBack}, pageSize, kReadEepromPage};
    return RunUnits(link_, Kind::Reading, units, readBack.sizeBytes() / pageSize,
                    PageReadUnitSize(pageSize), false);
}

bool MemoryOperations::Read_ByteMode(MemoryImage& readBack, uint8_t readInstruction) {
    ByteReads<StoreInto> units{link_, {readBack}, readInstruction, link_.AnswerSample()};
    return RunUnits(link_, Kind::Reading, units, readBack.sizeBytes(), kByteReadUnitSize, false);
}

bool MemoryOperations::Read_PageMode(MemoryImage& readBack, uint16_t pageSize,
                                     uint8_t readInstruction) {
    if (!UsablePageSize(readBack, pageSize)) {
        return false;
    }
    PageReads<StoreInto> units{link_, {readBack}, pageSize, readInstruction};
    return RunUnits(link_, Kind::Reading, units, readBack.sizeBytes() / pageSize,
                    PageReadUnitSize(pageSize), false);
}

}  // namespace isp
