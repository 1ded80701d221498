// The window's controls follow its size: scaled from the start-up layout, or placed from the
// rectangles saved for the normal and the maximized window.
#include "app/window/main_window.h"
#include "platform/ui/backend.h"

namespace ui = plat::ui;

int CTXK461MPDlg::CaptionHeight() const { return ui::backend() != nullptr ? ui::backend()->captionHeight() : 0; }

ui::Rect CTXK461MPDlg::ScreenRectOf(int id) const {
    // The whole rectangle, for the combo box its dropped-down one.
    return ClientToScreen(item(id)->rect(), windowRect(), CaptionHeight());
}

// Reads the four size members, so OnSize has to set them before any control is scaled.
ui::Rect CTXK461MPDlg::ComputeScaledRect(int, const ui::Rect& r) const {
    return ScaledScreenRect(r, windowRect(), CaptionHeight(),
                            TScale{CurrentWidth, CurrentHeight, DesignWidth, DesignHeight});
}

void CTXK461MPDlg::ScaleControl(int id) {
    ui::Rect r;
    const int index = LayoutIndexOf(id);
    // The index check sends an id outside the layout to the computed path, since -1 would read
    // before the array.
    if (DialogLayout.Mode == 1 && index >= 0) {
        r = DialogLayout.NormalRects[index];
    } else if (DialogLayout.Mode == 2 && index >= 0) {
        r = DialogLayout.MaximizedRects[index];
    } else {
        r = ComputeScaledRect(id, ScreenRectOf(id));
    }
    // Both the saved and the computed rectangles are in screen coordinates, while move is given
    // client ones.
    item(id)->move(ScreenToClient(r, windowRect(), CaptionHeight()));
    item(id)->invalidate();
}

void CTXK461MPDlg::ScaleAllControls() {
    for (int i = 0; i < DialogLayout.ControlCount; ++i) {
        ScaleControl(DialogLayout.ControlIds[i]);
    }
}

void CTXK461MPDlg::SaveControlRects(ui::Rect* rects) {
    for (int i = 0; i < DialogLayout.ControlCount; ++i) {
        rects[i] = ScreenRectOf(DialogLayout.ControlIds[i]);
    }
}

void CTXK461MPDlg::OnSize(int type, int width, int height) {
    if (DialogLayout.Busy == 1) {
        return;
    }
    // The saved width becomes the divisor of the scale, so a zero one must stop here.
    if (SavedWindowRect.width() == 0 || type == kSizeMinimized) {
        return;
    }
    const int w = SavedWindowRect.width();
    const int h = SavedWindowRect.height();
    const bool maximized = type == kSizeMaximized;
    // An unchanged width skips the layout and only sets the picture again; a maximized window is
    // laid out regardless.
    if (!maximized && static_cast<float>(width) / static_cast<float>(w) == 1.0f) {
        if (PictureIcon) PictureStatic.setIcon(PictureIcon);
        return;
    }
    CurrentWidth = width;
    CurrentHeight = height;
    DesignWidth = w;
    DesignHeight = h;
    const uint8_t bit = maximized ? 2 : 1;
    ui::Rect* saved = maximized ? DialogLayout.MaximizedRects : DialogLayout.NormalRects;
    if (DialogLayout.SavedSets & bit) {
        // Mode is raised just for this pass and then cleared, so a later ScaleControl computes its
        // rectangle again.
        DialogLayout.Mode = maximized ? 2 : 1;
        ScaleAllControls();
        DialogLayout.Mode = 0;
    } else {
        // The first time in this state there is nothing saved: the controls are scaled and moved
        // first, then read back, so the saved set holds the positions that later passes restore.
        DialogLayout.Mode = 0;
        ScaleAllControls();
        SaveControlRects(saved);
        DialogLayout.SavedSets |= bit;
    }
    // The next resize scales from this size: a step from 1000 to 1250 and on to 1500 uses 1.25 and
    // then 1.2.
    SavedWindowRect = windowRect();
    if (PictureIcon) PictureStatic.setIcon(PictureIcon);
}
