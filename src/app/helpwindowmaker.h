// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QString>

class QWidget;

// The help window and its view (WebKit where it is found) are linked only into the programs that
// show help (library tarnwick_helpwindow). Linked in, the window offers here how it is made; the
// wizard's help button asks here, so that the widget library itself needs no WebKit.
using HelpWindowMaker = QWidget *(*)(const QString &title, const QString &folder,
                                     const QString &fileName);
void offerHelpWindow(HelpWindowMaker maker);

// A new help window without a parent, or null (with a warning) in a program that links none.
// Its type stays out of sight of the callers: a program without the library must not need it.
QWidget *makeHelpWindow(const QString &title, const QString &folder, const QString &fileName);

// Places a window beside the anchor's window where there is room, else over it, and always wholly
// on its screen.
void placeWindowBeside(QWidget *window, const QWidget *anchor);
