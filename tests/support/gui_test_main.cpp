// GUI tests run offscreen in one application object.

#include <gtest/gtest.h>

#include <QApplication>

namespace {
QtMessageHandler defaultHandler = nullptr;

// The offscreen platform warns about window size hints it cannot pass on; nothing to see.
void QuietHandler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (message.contains(QLatin1String("propagateSizeHints"))) {
        return;
    }
    defaultHandler(type, context, message);
}
}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    defaultHandler = qInstallMessageHandler(QuietHandler);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
