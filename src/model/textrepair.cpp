// SPDX-License-Identifier: Apache-2.0
#include "model/textrepair.h"

namespace {

// The first block of 16 at or after `from` that holds a surrogate, in a loop the compiler can
// run 16 characters at a time: received text is long and rarely holds one.
int skipPlainBlocks(const QChar *characters, int size, int from)
{
    constexpr int Block = 16;
    int i = from;
    for (; i + Block <= size; i += Block) {
        unsigned surrogates = 0;
        for (int k = 0; k < Block; ++k)
            surrogates |= unsigned((characters[i + k].unicode() & 0xF800) == 0xD800);
        if (surrogates)
            break;
    }
    return i;
}

} // namespace

int findUnpairedSurrogate(const QChar *characters, int size, int from)
{
    // Skipped blocks hold no surrogate, so no pair or look-back is missed.
    for (int i = skipPlainBlocks(characters, size, qMax(0, from)); i < size; ++i) {
        const QChar c = characters[i];
        if (!c.isSurrogate())
            continue;
        if (c.isHighSurrogate() && i + 1 < size && characters[i + 1].isLowSurrogate()) {
            i = skipPlainBlocks(characters, size, i + 2) - 1;
            continue;
        }
        // Only at `from` can a low surrogate's high half lie before the scan.
        if (c.isLowSurrogate() && i == from && i > 0 && characters[i - 1].isHighSurrogate())
            continue;
        return i;
    }
    return -1;
}

QString replaceUnpairedSurrogates(const QString &text)
{
    int at = findUnpairedSurrogate(text.constData(), text.size(), 0);
    if (at < 0)
        return text;
    QString repaired = text;
    QChar *characters = repaired.data();
    const int size = repaired.size();
    while (at >= 0) {
        characters[at] = QChar(QChar::ReplacementCharacter);
        at = findUnpairedSurrogate(characters, size, at + 1);
    }
    return repaired;
}

void appendRepaired(QString &repaired, const QString &text, int from)
{
    const QChar *characters = text.constData() + from;
    const int size = text.size() - from;
    repaired.reserve(repaired.size() + size);
    int copied = 0;
    for (int at = findUnpairedSurrogate(characters, size, 0); at >= 0;
         at = findUnpairedSurrogate(characters, size, at + 1)) {
        repaired.append(characters + copied, at - copied);
        repaired.append(QChar(QChar::ReplacementCharacter));
        copied = at + 1;
    }
    repaired.append(characters + copied, size - copied);
}
