#pragma once
// The dialogs seam on Qt: real modal message boxes and the file-open dialog.

#include <QWidget>

#include "common/dialogs.h"

namespace common {

class QtDialogs final : public Dialogs {
  public:
    // Dialogs are centred over the parent, which may change during the run (e.g. set after the
    // main window exists).
    void setParent(QWidget* parent) { parent_ = parent; }

    void message(DialogKind kind, std::string_view text) override;
    std::optional<std::string> openFile(const OpenFileRequest& request) override;

  private:
    QWidget* parent_ = nullptr;
};

}  // namespace common
