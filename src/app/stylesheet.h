// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QFont>
#include <QString>

// The application style sheet: the theme sheet followed directly by the page sheet.
QString applicationStyleSheet();

// Gives the application font the theme's family; size, weight and style stay the platform's.
void installApplicationFont(const QFont &platformDefault);

// What every program that shows the wizard does once its QApplication exists: the style
// sheet, then the theme's font over the platform's own.
void installApplicationTheme();
