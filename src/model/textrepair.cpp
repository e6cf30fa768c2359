#include "model/textrepair.h"

namespace {

// Index of the first unpaired surrogate at or after from, or -1.
int findUnpairedSurrogate(const QChar *characters, int size, int from)
{
    for (int i = from; i < size; ++i) {
        const QChar c = characters[i];
        if (!c.isSurrogate())
            continue;
        if (c.isHighSurrogate() && i + 1 < size && characters[i + 1].isLowSurrogate()) {
            ++i;
            continue;
        }
        return i;
    }
    return -1;
}

} // namespace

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
