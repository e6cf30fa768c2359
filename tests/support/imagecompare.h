// SPDX-License-Identifier: Apache-2.0
#pragma once

// Images compared as a person sees them, not byte for byte: Qt's raster engine picks its
// antialiasing code by the processor, so a pixel of a soft edge may come out a unit or two
// apart from one machine to the next. A change anyone could see is far larger than that.

#include <QImage>
#include <QString>

namespace TestSupport {

struct ImageTolerance
{
    // Largest difference of any channel of any pixel, premultiplied by alpha (0..255).
    int channel = 2;
    // Largest mean over all pixels of the largest channel difference, premultiplied: a wide
    // faint change fails even when every pixel stays within the channel tolerance.
    double mean = 0.5;
};

// Empty when the two images have the same size and their pixels agree within the tolerance;
// otherwise says where and how they differ.
QString imageDifference(const QImage &expected, const QImage &actual,
                        const ImageTolerance &tolerance = ImageTolerance());

// Whether two colours agree within a channel tolerance, for colours read off a screen.
bool coloursMatch(QRgb expected, QRgb actual, int tolerance);

} // namespace TestSupport
