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

// Bytes decoded as they arrive give the text of all bytes decoded at once, with the exceptions
// of Qt's UTF-8 decoder when it goes on from one arrival to the next: where an invalid sequence
// is split between two arrivals it judges the carried-over bytes with the next ones, so the
// count of U+FFFD there (also at the very end) may differ (the model states this). Everything
// else must be the same.
inline QString replacementRunsCollapsed(const QString &s)
{
    QString out;
    out.reserve(s.size());
    for (const QChar c : s) {
        if (c == QChar::ReplacementCharacter && !out.isEmpty()
            && out.back() == QChar::ReplacementCharacter)
            continue;
        out.append(c);
    }
    while (!out.isEmpty() && out.back() == QChar::ReplacementCharacter)
        out.chop(1);
    return out;
}

inline bool decodesAlike(const QString &inPieces, const QString &atOnce, const QByteArray &encoding)
{
    if (inPieces == atOnce)
        return true;
    return encoding == "UTF-8"
            && replacementRunsCollapsed(inPieces) == replacementRunsCollapsed(atOnce);
}

} // namespace FuzzSupport
