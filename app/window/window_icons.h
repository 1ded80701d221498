// The icons of the main window and its buttons. The program carries no artwork: each icon is a
// framed square of one colour at the size the window asks for or the icon's own size.
#pragma once

// Installs the loader of these icons for the process.
void InstallWindowIcons();
