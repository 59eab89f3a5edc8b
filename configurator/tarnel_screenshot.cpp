// Renders the configurator's window to a PNG file for the documentation, offscreen, on the
// simulated board with its factory EEPROM read and the user's values entered.
//
//   tarnel-screenshot OUTPUT_DIRECTORY

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPixmap>
#include <cstdio>

#include "common/clock.h"
#include "common/recording_dialogs.h"
#include "configurator/main_form.h"
#include "sim/sim_board.h"
#include "sim/sim_driver.h"
#include "usb/usb_device.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: tarnel-screenshot OUTPUT_DIRECTORY\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tarnel"));
    const QDir directory(QString::fromLocal8Bit(argv[1]));
    if (!directory.exists() && !QDir().mkpath(directory.path())) {
        std::fprintf(stderr, "tarnel-screenshot: cannot create %s\n", argv[1]);
        return 1;
    }

    common::ManualClock clock;
    common::RecordingDialogs dialogs;
    sim::SimBoard board(clock);
    sim::SimDriver driver(board);
    usb::UsbDevice usb(driver, dialogs);
    configurator::MainForm form(usb, dialogs, clock);
    form.show();
    form.DeviceScan_TimerTimer();
    form.findChild<QLineEdit*>(QStringLiteral("Description_Edit"))
        ->setText(QStringLiteral("Vornik 2"));
    form.findChild<QLineEdit*>(QStringLiteral("Serial_Edit"))->setText(QStringLiteral("VK000123"));
    form.findChild<QLineEdit*>(QStringLiteral("MaxPower_Edit"))->setText(QStringLiteral("100"));
    form.LoadVariables_ButtonClick();
    form.Read_ButtonClick();
    QApplication::processEvents();

    const QString path = directory.filePath(QStringLiteral("tarnel.png"));
    if (!form.grab().save(path)) {
        std::fprintf(stderr, "tarnel-screenshot: cannot write %s\n", qPrintable(path));
        return 1;
    }
    std::printf("%s\n", qPrintable(path));
    return 0;
}
