// SPDX-License-Identifier: Apache-2.0
#pragma once

// What the harnesses share: one offscreen application for the whole run, texts made from fuzz
// bytes in several ways (so that unpaired surrogates and control characters turn up), and a
// hard stop that libFuzzer reports with the input that caused it.

#include <QCoreApplication>
#include <QByteArray>
#include <QString>

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdio>
#include <cstdlib>

namespace FuzzSupport {

inline void startApplication()
{
    static int argc = 1;
    static char name[] = "tarnwick-fuzz";
    static char *argv[] = { name, nullptr };
    new QCoreApplication(argc, argv); // lives for the whole run
}

inline QByteArray bytes(FuzzedDataProvider &in, size_t maxLength)
{
    const std::string s = in.ConsumeRandomLengthString(maxLength);
    return QByteArray(s.data(), int(s.size()));
}

// A text as UTF-8, as raw UTF-16 code units (any surrogate, paired or not) or as Latin-1.
inline QString text(FuzzedDataProvider &in, size_t maxLength)
{
    const int form = in.ConsumeIntegralInRange(0, 2);
    const QByteArray raw = bytes(in, maxLength);
    switch (form) {
    case 0:
        return QString::fromUtf8(raw);
    case 1:
        return QString(reinterpret_cast<const QChar *>(raw.constData()), raw.size() / 2);
    default:
        return QString::fromLatin1(raw);
    }
}

[[noreturn]] inline void fail(const char *what, const QString &detail = QString())
{
    std::fprintf(stderr, "invariant broken: %s %s\n", what, qPrintable(detail.left(400)));
    std::abort();
}

inline void check(bool condition, const char *what, const QString &detail = QString())
{
    if (!condition)
        fail(what, detail);
}

inline bool hasUnpairedSurrogate(const QString &s)
{
    for (int i = 0; i < s.size(); ++i) {
        const QChar c = s.at(i);
        if (c.isHighSurrogate()) {
            if (i + 1 >= s.size() || !s.at(i + 1).isLowSurrogate())
                return true;
            ++i;
        } else if (c.isLowSurrogate()) {
            return true;
        }
    }
    return false;
}

// Qt's Shift_JIS codec moves three control bytes (0x1A, 0x1C, 0x7F); the model gives every
// control byte as itself.
inline QString controlsAsThemselves(QString text, int mib)
{
    if (mib != 17)
        return text;
    for (QChar &c : text) {
        if (c == QChar(0x1C))
            c = QChar(0x1A);
        else if (c == QChar(0x7F))
            c = QChar(0x1C);
        else if (c == QChar(0x1A))
            c = QChar(0x7F);
    }
    return text;
}

} // namespace FuzzSupport
