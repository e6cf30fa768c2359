// SPDX-License-Identifier: Apache-2.0
#pragma once

// How the program sits on the desktop: scaled on a high-density screen, and with the icon of its
// menu entry on its windows.

// Before the application object: Qt scales the fixed-size window by the screen's density (a
// 192-dpi screen shows it twice as large) unless QT_ENABLE_HIGHDPI_SCALING=0 says otherwise.
void enableHighDpiScaling();

// After it: the icon the desktop's theme has for the entry, else the one built in.
void installWindowIcon();

// The desktop entry's name, which the window's icon and class tie to.
extern const char *const DesktopEntryName;
