#include "common/qt/qt_dialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>

namespace common {

void QtDialogs::message(DialogKind kind, std::string_view text) {
    const QString body = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    const QString title = QApplication::applicationName();
    if (kind == DialogKind::Error) {
        QMessageBox::critical(parent_, title, body, QMessageBox::Ok);
    } else {
        QMessageBox::information(parent_, title, body, QMessageBox::Ok);
    }
}

std::optional<std::string> QtDialogs::openFile(const OpenFileRequest& request) {
    QFileDialog dialog(parent_, QString::fromStdString(request.title),
                       QString::fromStdString(request.initialDirectory),
                       QString::fromStdString(request.filter));
    // Qt's own dialog on every desktop: in Czech like the rest of the program (a desktop's native
    // dialog speaks the desktop's language) and keeping its history only for this run (a
    // native one records it in the desktop's recent files).
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setOption(QFileDialog::ReadOnly, request.readOnlyShownChecked);
    dialog.setSizeGripEnabled(true);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    return dialog.selectedFiles().first().toStdString();
}

}  // namespace common
