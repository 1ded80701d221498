/*
 * Builds a message box from its text and style, and shows it modally for callers on other threads
 * too. The style decides the list of answers, which in turn decides the number of buttons, their
 * ids and the width of the box. A click or Escape ends the dialog with one of those answers, and
 * showMessageBox hands it back to the waiting caller.
 */
#include "platform/ui/message_box.h"

#include <algorithm>

#include "platform/sys/messagebox.h"
#include "platform/ui/text_layout.h"

namespace plat::ui {

namespace {

constexpr int kButtonWidth = 50;
constexpr int kButtonHeight = 14;
constexpr int kMargin = 10;

// The order is the button order, and the first answer becomes the default button. Any other button
// style gets a lone OK.
std::vector<int> answersOf(unsigned style) {
    switch (style & plat::mb::ButtonsMask) {
    case plat::mb::OkCancel: return {plat::IDOK, plat::IDCANCEL};
    case plat::mb::YesNo: return {plat::IDYES, plat::IDNO};
    default: return {plat::IDOK};
    }
}

const char* labelOf(int answer) {
    switch (answer) {
    case plat::IDCANCEL: return "Cancel";
    case plat::IDYES: return "&Yes";
    case plat::IDNO: return "&No";
    default: return "OK";
    }
}

// Width and height of the text in dialog units, a character taken as 4 x 8.
std::pair<int, int> textSizeDu(const std::string& text) {
    // No word break is asked for, so the measuring function can return 0. 30 characters give a
    // width of 120; the result is kept within 60 to 400.
    auto lines = layoutLines(text, 0, false, false, [](const std::string&) { return 0; });
    size_t widest = 0;
    for (const auto& line : lines) {
        widest = std::max(widest, line.size());
    }
    return {std::clamp(static_cast<int>(widest) * 4, 60, 400), static_cast<int>(lines.size()) * 8};
}

DialogTemplate templateFor(const std::string& text, const std::string& caption, unsigned style) {
    auto [w, h] = textSizeDu(text);
    int buttons = static_cast<int>(answersOf(style).size());
    // For a short Yes/No text of one line: max(60, 2 * 56) + 20 = 132 wide and 8 + 14 + 30 = 52
    // high.
    int width = std::max(w, buttons * (kButtonWidth + 6)) + 2 * kMargin;
    return DialogTemplate{caption, "MS Sans Serif", 8, {0, 0, width, h + kButtonHeight + 3 * kMargin}};
}

}  // namespace

MessageBoxDialog::MessageBoxDialog(const std::string& text, const std::string& caption, unsigned style)
    : Dialog(templateFor(text, caption, style)), text_(text), style_(style), answers_(answersOf(style)) {
    auto [w, h] = textSizeDu(text);
    add(message_, kTextId, {kMargin, kMargin, w, h}, text, ss::NoPrefix);
    int count = static_cast<int>(answers_.size());
    int total = count * kButtonWidth + (count - 1) * 6;
    // Must use the same arguments as the base class did, or the buttons are off centre. In a box
    // 132 wide, two buttons take 106 and start at x = 13 and x = 69.
    int clientWidth = templateFor(text, caption, style).at.width;
    int x = (clientWidth - total) / 2;
    for (size_t i = 0; i < answers_.size(); ++i) {
        auto& button = buttons_.emplace_back(std::make_unique<Button>());
        uint32_t type = i == 0 ? bs::DefPushButton : bs::PushButton;
        add(*button, answers_[i], {x, h + 2 * kMargin, kButtonWidth, kButtonHeight}, labelOf(answers_[i]),
            type | ws::TabStop);
        x += kButtonWidth + 6;
    }
}

void MessageBoxDialog::onCommand(int id, int code) {
    if (code != notify::Clicked) {
        return;
    }
    // Cancel goes through onCancel because a box with only OK has to close on it as well.
    if (id == plat::IDCANCEL) {
        onCancel();
    } else if (std::find(answers_.begin(), answers_.end(), id) != answers_.end()) {
        endDialog(id);
    }
}

// Escape and the close button answer Cancel where the box has it; a box without it stays open.
void MessageBoxDialog::onCancel() {
    if (std::find(answers_.begin(), answers_.end(), plat::IDCANCEL) != answers_.end()) {
        endDialog(plat::IDCANCEL);
    } else if (answers_.size() == 1) {
        // A lone OK counts as the answer to Escape; Yes/No has two answers and no Cancel, so
        // nothing happens.
        endDialog(answers_.front());
    }
}

int showMessageBox(const std::string& text, const std::string& caption, unsigned style) {
    int answer = loop().invoke([&] {
        MessageBoxDialog box(text, caption, style);
        return box.doModal();
    });
    return answer > 0 ? answer : plat::defaultAnswer(style);
}

void installMessageBoxes() { plat::installMessageBoxHandler(showMessageBox); }

}  // namespace plat::ui
