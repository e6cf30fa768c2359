// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

class QWidget;

// Asks for a file name and writes the bytes there in one piece: a write that fails part-way
// leaves no file behind (any earlier file of that name stays as it was) and tells the user why
// in a message box. Returns the name written to, or an empty string when the user cancelled or
// the write failed.
QString saveToFile(QWidget *parent, const QString &caption, const QString &suggestedName,
                   const QString &filter, const QByteArray &bytes);

// Writes the bytes to the file in one piece; on failure returns false and says why in reason.
bool writeWholeFile(const QString &fileName, const QByteArray &bytes, QString *reason);

// Picks the file name instead of the file dialog (given the parent, caption, suggested path and
// filter; an empty result cancels). Tests use it; an empty function restores the dialog.
using SaveFileNameChooser =
        std::function<QString(QWidget *parent, const QString &caption, const QString &suggestedPath,
                              const QString &filter)>;
void setSaveFileNameChooser(const SaveFileNameChooser &chooser);
