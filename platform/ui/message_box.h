// The message box as a dialog of this layer, and the handler that shows plat::messageBox calls
// through it: from any thread, run modally on the user-interface thread while the caller waits.
#pragma once

#include <string>
#include <vector>

#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"

namespace plat::ui {

class MessageBoxDialog : public Dialog {
public:
    // Control ids: the text is 0xFFFF; the buttons carry their answer (IDOK, IDCANCEL, IDYES, IDNO).
    static constexpr int kTextId = 0xFFFF;

    MessageBoxDialog(const std::string& text, const std::string& caption, unsigned style);
    const std::string& text() const { return text_; }
    unsigned style() const { return style_; }
    // The answers the box offers, in button order.
    const std::vector<int>& answers() const { return answers_; }

    void onCommand(int id, int code) override;
    void onCancel() override;

private:
    std::string text_;
    unsigned style_;
    std::vector<int> answers_;
    StaticText message_;
    std::vector<std::unique_ptr<Button>> buttons_;
};

// Shows a box on the user-interface thread and returns the answer; a box that the loop's quit
// ended answers as an unasked box does.
int showMessageBox(const std::string& text, const std::string& caption, unsigned style);

// Makes plat::messageBox show its boxes through showMessageBox.
void installMessageBoxes();

}  // namespace plat::ui
