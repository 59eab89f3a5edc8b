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

void QtDialogs::SetUpFileDialog(QFileDialog& dialog, const OpenFileRequest& request) {
    dialog.setWindowTitle(QString::fromStdString(request.title));
    dialog.setDirectory(QString::fromStdString(request.initialDirectory));
    dialog.setNameFilter(QString::fromStdString(request.filter));
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setOption(QFileDialog::ReadOnly, request.readOnlyShownChecked);
}

std::optional<std::string> QtDialogs::openFile(const OpenFileRequest& request) {
    QFileDialog dialog(parent_);
    SetUpFileDialog(dialog, request);
    dialog.setSizeGripEnabled(true);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    return dialog.selectedFiles().first().toStdString();
}

}  // namespace common
