#include "app/window/main_window.h"

CTXK461MPDlg::CTXK461MPDlg() : plat::ui::Dialog(plat::ui::DialogTemplate{}) {}

CTXK461MPDlg::~CTXK461MPDlg() = default;
