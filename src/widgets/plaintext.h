// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QMessageBox>
#include <QString>

class QWidget;

// Text from outside (file names and paths, device names, patterns, settings, received text) is
// shown as it is. Qt takes a text that looks like HTML for rich text: it would show headings,
// load the images it names (local files of any size) and make links that open a browser.

// A tool tip that shows the text as written, line breaks kept.
QString plainToolTip(const QString &text);

// A modal message box whose text is shown as written; returns when it is closed.
void showPlainMessage(QWidget *parent, QMessageBox::Icon icon, const QString &title,
                      const QString &text);
