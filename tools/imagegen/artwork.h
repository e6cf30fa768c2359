// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QColor>
#include <QImage>
#include <QList>
#include <QString>

// One picture of the theme, ready to be written as "<fileName>".
struct ThemeImage
{
    QString fileName;
    QImage image; // Format_ARGB32
    QColor backdrop; // what the image sits on in the running program (for the contact sheet)
};

// Every image the style sheets and the widgets load from ":/gui/images/", grouped by widget,
// each group in the order of its states; with scale 2 the same drawn for a 192-dpi screen, named
// "name@2x.png" as Qt looks for them there.
QList<ThemeImage> themeImages(int scale = 1);

// The program icon: 128 x 128, Format_ARGB32, to be reduced to 256 colours for the icon file.
// Other sizes draw the same picture for the desktop's icon theme.
QImage applicationIcon(int size = 128);

// The sizes of the desktop icons, in pixels.
QList<int> desktopIconSizes();
