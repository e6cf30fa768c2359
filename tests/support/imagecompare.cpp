// SPDX-License-Identifier: Apache-2.0
#include "support/imagecompare.h"

#include <algorithm>
#include <cstdlib>

namespace TestSupport {

namespace {

// Compares images and colours with a tolerance and describes the first mismatch in words.
// imageDifference checks presence, size and alpha channel before any pixel, then limits both the
// worst channel of each pixel and the mean over the image. coloursMatch applies the same channel
// distance to a single pair, and hex writes a colour as eight digits, alpha first, for the
// messages.
QString hex(QRgb colour)
{
    return QStringLiteral("#%1").arg(colour, 8, 16, QLatin1Char('0'));
}

// The largest difference of the four channels, not their sum: channels off by 0, 3, 5 and 1 give
// 5.
int channelDistance(QRgb a, QRgb b)
{
    return std::max({ std::abs(qAlpha(a) - qAlpha(b)), std::abs(qRed(a) - qRed(b)),
                      std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b)) });
}

} // namespace

QString imageDifference(const QImage &expected, const QImage &actual,
                        const ImageTolerance &tolerance)
{
    // Two null images also count as a difference. Past this check width and height are above zero,
    // so the mean never divides by zero.
    if (expected.isNull() || actual.isNull())
        return QStringLiteral("an image is missing");
    if (expected.size() != actual.size())
        return QStringLiteral("size %1x%2, expected %3x%4")
                .arg(actual.width())
                .arg(actual.height())
                .arg(expected.width())
                .arg(expected.height());
    if (expected.hasAlphaChannel() != actual.hasAlphaChannel())
        return QStringLiteral("alpha channel %1, expected %2")
                .arg(actual.hasAlphaChannel())
                .arg(expected.hasAlphaChannel());
    // Premultiplied, a colour under full transparency counts for nothing, as on screen.
    const QImage a = expected.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // Both images get the same 32-bit format, so a row can be read as QRgb values whatever the
    // format they came in.
    const QImage b = actual.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    qint64 total = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto *left = reinterpret_cast<const QRgb *>(a.constScanLine(y));
        const auto *right = reinterpret_cast<const QRgb *>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            const int distance = channelDistance(left[x], right[x]);
            if (distance > tolerance.channel)
                return QStringLiteral("pixel (%1, %2) is %3, expected %4 (premultiplied)")
                        .arg(x)
                        .arg(y)
                        .arg(hex(right[x]), hex(left[x]));
            total += distance;
        }
    }
    // Catches small differences spread wide that pass the channel limit: 50 pixels off by 1 in a
    // 10x10 image give a mean of 0.5.
    const double mean = double(total) / (double(a.width()) * a.height());
    if (mean > tolerance.mean)
        return QStringLiteral("mean difference %1 per pixel, more than %2")
                .arg(mean)
                .arg(tolerance.mean);
    // An empty string means the images match within the tolerance.
    return QString();
}

bool coloursMatch(QRgb expected, QRgb actual, int tolerance)
{
    // Forcing both alphas to 255 leaves only red, green and blue to compare: 0x00102030 and
    // 0xFF102030 are at distance 0.
    return channelDistance(expected | 0xFF000000u, actual | 0xFF000000u) <= tolerance;
}

} // namespace TestSupport
