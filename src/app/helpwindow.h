// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QWidget>

// A top-level window showing one HTML help file; closing it only hides it.
class HelpWindow : public QWidget
{
    Q_OBJECT
public:
    HelpWindow(const QString &title, const QString &folder, const QString &fileName);

    // Puts the window beside the given one, wholly inside the screen.
    void placeBeside(const QWidget *anchor);
};
