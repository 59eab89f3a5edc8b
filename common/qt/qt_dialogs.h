#pragma once
// The dialogs seam on Qt: real modal message boxes and the file-open dialog.

#include <QWidget>

class QFileDialog;

#include "common/dialogs.h"

namespace common {

class QtDialogs final : public Dialogs {
  public:
    // Dialogs are centred over the parent, which may change during the run (e.g. set after the
    // main window exists).
    void setParent(QWidget* parent) { parent_ = parent; }

    void message(DialogKind kind, std::string_view text) override;
    std::optional<std::string> openFile(const OpenFileRequest& request) override;

    // Gives a file-open dialog the request's title, folder, name filters (separated by ";;",
    // the first in force) and read-only choice.
    static void SetUpFileDialog(QFileDialog& dialog, const OpenFileRequest& request);

  private:
    QWidget* parent_ = nullptr;
};

}  // namespace common
