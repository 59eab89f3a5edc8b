#include "programmer/tools/form_widgets.h"

#include <QGuiApplication>
#include <QLayout>
#include <QScreen>
#include <array>

namespace tools {

namespace {

struct StatusText {
    const char* text;
    bool success;
};

constexpr std::array<StatusText, 4> kStatusWords{{
    {"Přečteno", true},
    {"Nepřečteno", false},
    {"Zapsáno", true},
    {"Nezapsáno", false},
}};

}  // namespace

QLabel* NewStatusLabel(std::string_view name, QWidget* parent) {
    auto* label = Named(new QLabel(parent), name);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    label->setAlignment(Qt::AlignCenter);
    label->setMinimumWidth(96);
    // The other controls stay where they are while it is hidden.
    QSizePolicy policy = label->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    label->setSizePolicy(policy);
    label->hide();
    return label;
}

void SetStatusWord(QLabel* label, StatusWord word) {
    const StatusText& status = kStatusWords[static_cast<std::size_t>(word)];
    label->setText(QString::fromUtf8(status.text));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, status.success ? kSuccessColour : kFailureColour);
    label->setPalette(palette);
}

void SetToolWindowFrame(QWidget* window, std::string_view caption) {
    window->setWindowTitle(Utf8(caption));
    window->setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                           Qt::WindowCloseButtonHint);
    window->setAttribute(Qt::WA_QuitOnClose, false);
    // The window takes the size of what it shows and cannot be resized.
    window->layout()->setSizeConstraint(QLayout::SetFixedSize);
}

bool ShowModeless(QWidget* window) {
    const bool wasHidden = !window->isVisible();
    if (wasHidden && !window->property("placed").toBool()) {
        window->adjustSize();
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            window->move(screen->availableGeometry().center() - window->rect().center());
        }
        window->setProperty("placed", true);
    }
    window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->show();
    window->raise();
    window->activateWindow();
    return wasHidden;
}

}  // namespace tools
