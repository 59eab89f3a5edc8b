#include <gtest/gtest.h>

#include "programmer/core/target_catalogue.h"
#include "programmer/core/target_marks.h"

namespace programmer {
namespace {

struct CatalogueRow {
    Target target;
    const char* name;
    const char* menuItem;
    uint32_t flashBytes;
    uint16_t pageSize;
    bool eeprom;
    uint16_t signatureAddress;
    uint8_t signature;
};

// The three chips as their datasheets give them.
constexpr CatalogueRow kExpected[] = {
    {Target::AT89S51, "AT89S51", "S51_MenuItem", 4096, 0, false, 0x0100, 0x51},
    {Target::AT89S52, "AT89S52", "S52_MenuItem", 8192, 0, false, 0x0100, 0x52},
    {Target::AT89S8253, "AT89S8253", "S8253_MenuItem", 12288, 64, true, 0x0031, 0x73},
};

TEST(TargetCatalogue, HoldsTheThreeTargets) {
    for (const CatalogueRow& row : kExpected) {
        SCOPED_TRACE(row.name);
        const TargetInfo& info = CatalogueEntry(row.target);
        EXPECT_EQ(info.target, row.target);
        EXPECT_EQ(info.name, row.name);
        EXPECT_EQ(info.menuItemName, row.menuItem);
        EXPECT_EQ(FlashRows(info) * 16, row.flashBytes);
        EXPECT_EQ(info.flashLastRow, row.flashBytes / 16 - 1);
        EXPECT_EQ(info.flashPageSize, row.pageSize);
        EXPECT_EQ(info.hasEeprom, row.eeprom);
        EXPECT_EQ(info.signatureAddress, row.signatureAddress);
        EXPECT_EQ(info.signature, row.signature);
        EXPECT_EQ(info.detectedMessage, std::string("Detekován mikrokontrolér ") + row.name + ".");
    }
    EXPECT_EQ((kEepromLastRow + 1) * 16, 2048);
    EXPECT_EQ(kEepromPageSize, 32);
    EXPECT_EQ(kDetectionOrder, (std::array{Target::AT89S8253, Target::AT89S52, Target::AT89S51}));
}

TEST(TargetMarks, ResetClearsTargetsButNotVerifySwitch) {
    TargetMarks marks;
    int changes = 0;
    marks.setOnChanged([&] { ++changes; });
    marks.setChecked(Target::AT89S52, true);
    marks.setDefault(Target::AT89S52);
    marks.setVerifyDisabled(true);
    marks.ResetMCUChoice();
    for (const TargetInfo& info : kTargetCatalogue) {
        EXPECT_FALSE(marks.checked(info.target));
        EXPECT_FALSE(marks.hasDefault(info.target));
    }
    EXPECT_FALSE(marks.defaultTarget());
    EXPECT_TRUE(marks.verifyDisabled());
    EXPECT_EQ(changes, 4);
}

TEST(TargetMarks, AnAt89S8253CheckWinsForTheLink) {
    TargetMarks marks;
    EXPECT_EQ(marks.linkTarget(), Target::AT89S51);  // nothing checked: the AT89S51's framing
    marks.setChecked(Target::AT89S52, true);
    EXPECT_EQ(marks.linkTarget(), Target::AT89S52);
    marks.setChecked(Target::AT89S8253, true);
    EXPECT_EQ(marks.linkTarget(), Target::AT89S8253);
}

}  // namespace
}  // namespace programmer
