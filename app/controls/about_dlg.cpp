/*
 * Builds the dialog in code, in the constructor: an icon field, two lines of text and an OK
 * button. The icon picture itself is loaded only in onInitDialog, into the field created empty
 * before.
 */
#include "app/controls/about_dlg.h"

#include "platform/ui/image.h"

using namespace plat::ui;

namespace {
constexpr int kStaticId = 0xFFFF;
constexpr int kAppIcon = 128;
}  // namespace

CAboutDlg::CAboutDlg() : Dialog({"關於 TXK461MP", "新細明體", 9, {0, 0, 235, 55}}) {
    add(icon_, kStaticId, {11, 17, 20, 20}, {}, ss::Icon);
    create<StaticText>(kStaticId, {40, 10, 119, 8}, "TXK461MP Version 1.0", ss::NoPrefix);
    create<StaticText>(kStaticId, {40, 25, 119, 8}, "USB flash-drive production tool", ss::NoPrefix);
    create<Button>(IDOK, {178, 7, 50, 14}, "確定", bs::DefPushButton | ws::TabStop);
}

bool CAboutDlg::onInitDialog() {
    icon_.setIcon(loadIcon(kAppIcon));
    return true;
}
