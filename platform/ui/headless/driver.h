// What a test does to the windows, on the user-interface thread: click a control by id, press a
// key, type into an edit, choose from a list, hover, and read what a control would paint. A
// control that is hidden or disabled, or that sits in a dialog under another open dialog, takes
// no mouse input, as on screen.
#pragma once

#include <string>

#include "platform/ui/dialog.h"
#include "platform/ui/recording_painter.h"

namespace plat::ui::headless {

// The dialog on top, nullptr when none is open.
Dialog* topDialog();

// Press and release the mouse in the middle of the control. False when the control does not
// exist or takes no input.
bool click(Dialog& dialog, int id);
// A double click in the middle of the control (after a click, as the mouse gives it).
bool doubleClick(Dialog& dialog, int id);
// The mouse moves over the control, or leaves it.
bool hover(Dialog& dialog, int id);
bool leave(Dialog& dialog, int id);
// Selects line `index` of a list box or drop-down list as the operator would (notifying).
bool choose(Dialog& dialog, int id, int index);
// Gives the control the focus and types the text into it.
bool type(Dialog& dialog, int id, const std::string& text);
// A key pressed on the top dialog, queued as the keyboard's messages are.
void pressKey(int key);
// The operator moves or sizes the window (sizeType: Dialog::kRestored, kMinimized, kMaximized).
void resizeWindow(Dialog& dialog, const Rect& outer, int sizeType);
// The operator chooses a command of the window's system menu. False when the menu has none such.
bool sysCommand(Dialog& dialog, int command);

// What the control paints now, recorded. Background is what a transparent control shows.
RecordingPainter paint(Control& control, Color background = 0);

}  // namespace plat::ui::headless
