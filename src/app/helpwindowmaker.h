// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QString>

class HelpWindow;

// The help window and its view (WebKit where it is found) are linked only into the programs that
// show help (library tarnwick_helpwindow). Linked in, the window offers here how it is made; the
// wizard's help button asks here, so that the widget library itself needs no WebKit.
using HelpWindowMaker = HelpWindow *(*)(const QString &title, const QString &folder,
                                        const QString &fileName);
void offerHelpWindow(HelpWindowMaker maker);

// A new help window without a parent, or null (with a warning) in a program that links none.
HelpWindow *makeHelpWindow(const QString &title, const QString &folder, const QString &fileName);
