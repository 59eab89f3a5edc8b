// Renders the programmer's windows to PNG files for the documentation, offscreen, on the
// simulated board with an AT89S8253 and the built-in test program in the FLASH image.
//
//   vornik-screenshot OUTPUT_DIRECTORY

#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <cstdio>

#include "common/clock.h"
#include "common/recording_dialogs.h"
#include "programmer/main/main_form.h"
#include "sim/at89/chip_factory.h"
#include "sim/sim_board.h"
#include "sim/sim_driver.h"
#include "usb/usb_device.h"

namespace {

bool Save(QWidget& window, const QDir& directory, const char* name) {
    const QString path = directory.filePath(QString::fromLatin1(name));
    if (!window.grab().save(path)) {
        std::fprintf(stderr, "vornik-screenshot: cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: vornik-screenshot OUTPUT_DIRECTORY\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vornik"));
    const QDir directory(QString::fromLocal8Bit(argv[1]));
    if (!directory.exists() && !QDir().mkpath(directory.path())) {
        std::fprintf(stderr, "vornik-screenshot: cannot create %s\n", argv[1]);
        return 1;
    }

    common::ManualClock clock;
    common::RecordingDialogs dialogs;  // the detection and load messages are not pictured
    sim::SimBoard board(clock, sim::at89::makeTarget(sim::at89::ChipKind::AT89S8253));
    sim::SimDriver driver(board);
    usb::UsbDevice usb(driver, dialogs);
    programmer::MainForm form(usb, dialogs, clock);
    form.show();
    form.DeviceScan_Timer();
    form.TestProg_Load();
    QApplication::processEvents();

    return Save(form, directory, "vornik-main.png") ? 0 : 1;
}
