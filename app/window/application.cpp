/*
 * Hands the arguments to the window before doModal, which runs until it closes.
 */
#include "app/window/application.h"

#include "app/window/main_window.h"

bool CTXK461MPApp::InitInstance(std::vector<std::string> arguments) {
    CTXK461MPDlg window;
    window.SetCommandLine(std::move(arguments));
    window.doModal();
    return false;
}
