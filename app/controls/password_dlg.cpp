/*
 * Asks for a password and carries it both ways in Password: a value set before the dialog opens
 * fills the edit, and OK writes the typed text back. Apart from the OK button's, the captions
 * given in the constructor stand only until initialisation replaces them from the string table.
 */
#include "app/controls/password_dlg.h"

#include "platform/sys/messagebox.h"
#include "resources/string_table.h"

using namespace plat::ui;

CPasswordDlg::CPasswordDlg() : Dialog({"Password", "System", 10, {0, 0, 187, 92}}) {
    add(passwordEdit_, kPasswordEdit, {71, 40, 76, 12}, {}, es::Password | ws::Border | es::AutoHScroll | ws::TabStop);
    create<Button>(IDOK, {45, 71, 50, 14}, "OK", bs::DefPushButton | ws::TabStop);
    add(cancel_, IDCANCEL, {130, 71, 50, 14}, "Cancel", ws::TabStop);
    add(prompt_, 1070, {7, 13, 173, 18}, "Please input password.");
    add(label_, 1069, {7, 40, 58, 9}, "Password:", ss::Right);
}

bool CPasswordDlg::OnInitDialog() {
    passwordEdit_.setLimit(kMaxChars);
    passwordEdit_.setText(Password);
    setTitle(LoadResString(306));
    prompt_.setText(LoadResString(304));
    label_.setText(LoadResString(305));
    cancel_.setText(LoadResString(139));
    passwordEdit_.setFocus();
    return true;
}

void CPasswordDlg::onOK() {
    std::string typed = passwordEdit_.text();
    // Exactly 16 characters pass; at 17 the return comes before the assignment, so Password keeps
    // its earlier value.
    if (typed.size() > kMaxChars) {
        plat::messageBox("Please enter no more than 16 characters.", "TXK461MP", plat::mb::Ok | plat::mb::IconWarning);
        passwordEdit_.setFocus();
        return;
    }
    Password = typed;
    endDialog(IDOK);
}
