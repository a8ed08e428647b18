#pragma once

#include <optional>
#include <string>

namespace malvesta {

struct TSaveDialogRequest {
    std::string initialDir; // "" lets the dialog pick its own folder
    std::string fileName;
    std::string
        filter; // "Description|pattern" pairs, as in "Quiz Result Files(*.qresult)|*.qresult"
    std::string defaultExt; // "" for none
    bool overwritePrompt = true;
    bool hideReadOnly = true;
    bool sizeable = true;
};

enum class TMessageIcon { Error, Stop };

class IDialogs {
public:
    virtual ~IDialogs() = default;

    // Modal save dialog; the chosen file name, or nothing when the user cancelled.
    virtual std::optional<std::string> ExecuteSave(const TSaveDialogRequest& request) = 0;
    // Modal message box with an OK button, owned by the player's active window.
    virtual void ShowMessage(const std::string& text, const std::string& caption,
                             TMessageIcon icon) = 0;
};

} // namespace malvesta
