// Renders the programmer's three auxiliary windows to PNG files for the documentation,
// offscreen, on the simulated board with an AT89S8253 whose UART is looped back.
//
//   vornik-tools-screenshot OUTPUT_DIRECTORY

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <cstdio>
#include <vector>

#include "common/clock.h"
#include "common/recording_dialogs.h"
#include "programmer/main/main_form.h"
#include "programmer/tools/main_form_tools.h"
#include "sim/at89/chip_factory.h"
#include "sim/sim_board.h"
#include "sim/sim_driver.h"
#include "usb/usb_device.h"

namespace {

bool Save(QWidget& window, const QDir& directory, const char* name) {
    QApplication::processEvents();
    const QString path = directory.filePath(QString::fromLatin1(name));
    if (!window.grab().save(path)) {
        std::fprintf(stderr, "vornik-tools-screenshot: cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}

template <typename T>
T* Child(QWidget& window, const char* name) {
    return window.findChild<T*>(QString::fromLatin1(name));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: vornik-tools-screenshot OUTPUT_DIRECTORY\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vornik"));
    const QDir directory(QString::fromLocal8Bit(argv[1]));
    if (!directory.exists() && !QDir().mkpath(directory.path())) {
        std::fprintf(stderr, "vornik-tools-screenshot: cannot create %s\n", argv[1]);
        return 1;
    }

    common::ManualClock clock;
    common::RecordingDialogs dialogs;  // detection's message is not pictured
    sim::SimBoard board(clock, sim::at89::makeTarget(sim::at89::ChipKind::AT89S8253));
    sim::SimDriver driver(board);
    usb::UsbDevice usb(driver, dialogs);
    programmer::MainForm form(usb, dialogs, clock);
    tools::MainFormTools tools(form, dialogs);
    form.show();
    form.DeviceScan_Timer();
    sim::at89::At89Chip& chip = *board.at89Chip();
    chip.setLockBits(0x01);
    for (int a = 0; a < 64; ++a) {
        chip.userSignature()[static_cast<std::size_t>(a)] = static_cast<uint8_t>(0x11 * (a % 16));
    }
    bool ok = true;

    tools::ToolWindowSet& windows = tools.windows();
    windows.showFuses();
    ok = Save(windows.fuses(), directory, "fuses.png") && ok;

    windows.showSigns();
    Child<QPushButton>(windows.signs(), "ATMELSignRead_Button")->click();
    ok = Save(windows.signs(), directory, "signs.png") && ok;
    Child<QTabWidget>(windows.signs(), "Signatures_PageControl")->setCurrentIndex(1);
    Child<QPushButton>(windows.signs(), "UserSignRead_Button")->click();
    ok = Save(windows.signs(), directory, "signs-user.png") && ok;

    board.setLoopback(true);
    windows.showTerminal();
    Child<QRadioButton>(windows.terminal(), "Baudrate9600_RadioButton")->setChecked(true);
    auto* send = Child<QLineEdit>(windows.terminal(), "Send_Edit");
    send->setText(QString::fromUtf8("Příliš žluťoučký kůň úpěl ďábelské ódy"));
    QTest::keyClick(send, Qt::Key_Return);
    windows.terminal().ReceiveCycleTimer();
    const std::vector<uint8_t> answer{'\r', '\n', 'O', 'K', 0x00, 0x1B, '[', '2', 'J', '\r', '\n'};
    board.sendToHost(answer, 9600);
    windows.terminal().ReceiveCycleTimer();
    ok = Save(windows.terminal(), directory, "terminal.png") && ok;
    return ok ? 0 : 1;
}
