// The icons of the main window and its buttons, drawn by the program itself: each button's icon is
// a round badge in the button's colour with a white sign (Start a play sign, Result a list, Eject
// the eject sign, Get Info an "i", Settings a gear), smoothed against the button face and cut
// out by its mask, at the size the window asks for or the icon's own size. The title pictures,
// which the window keeps hidden, stay plain framed pictures.
#pragma once

// Installs the loader of these icons for the process.
void InstallWindowIcons();
