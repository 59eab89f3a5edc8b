#pragma once
// Every modal dialog of both programs goes through this interface: the Qt programs show real
// message boxes, tests queue answers and record what was shown, the command line prints.

#include <optional>
#include <string>
#include <string_view>

namespace common {

enum class DialogKind { Error, Information };

// Settings of a file-open dialog.
struct OpenFileRequest {
    std::string title;
    std::string filter;  // e.g. "Hex soubor (*.hex);;Všechny soubory (*)", first in force
    std::string initialDirectory;  // empty: the toolkit's default
    bool readOnlyShownChecked = true;
};

class Dialogs {
  public:
    virtual ~Dialogs() = default;
    // A modal message with one OK button; returns when it is closed.
    virtual void message(DialogKind kind, std::string_view text) = 0;
    // A modal file-open dialog; the chosen path, or nothing when cancelled.
    virtual std::optional<std::string> openFile(const OpenFileRequest& request) = 0;
};

}  // namespace common
