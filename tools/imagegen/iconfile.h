// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QByteArray>
#include <QImage>
#include <QVector>

// Reduces a picture with an alpha channel to at most 255 colours by median cut; index 0 of the
// returned table is transparent black, the colour an icon stores under its masked pixels.
QVector<QRgb> iconPalette(const QImage &picture);

// The picture as an 8-bit indexed image: pixels less than half opaque use index 0 and are
// masked out by the icon, the rest take the nearest colour of the palette.
QImage toIndexedIcon(const QImage &picture);

// A Windows icon file (ICONDIR, one ICONDIRENTRY, one 8-bit DIB with its AND mask) holding
// the indexed image, which must be Format_Indexed8 with 256 table entries and at most 256 pixels
// wide and high.
QByteArray iconFile(const QImage &indexed);
