// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QString>

// The one scanner for unpaired surrogates: the index of the first one at or after `from` in
// the `size` characters, or -1. A low surrogate at `from` pairs with a high one just before it.
// A high surrogate at the very end counts as unpaired: a caller that decodes piece by piece
// holds it back until the next piece has arrived.
int findUnpairedSurrogate(const QChar *characters, int size, int from);

// The text with every unpaired surrogate replaced by U+FFFD, as the decoders already do with
// other invalid input; a valid text comes back unchanged, without a copy. Some codecs pass
// unpaired surrogates through, and a text holding one makes every regular expression search
// on it fail.
QString replaceUnpairedSurrogates(const QString &text);

// Appends the text from `from` on to `repaired`, each unpaired surrogate as U+FFFD; the text
// before `from` is not looked at. Every position stays where it was.
void appendRepaired(QString &repaired, const QString &text, int from);

// Whether `position` falls between the two halves of a surrogate pair.
inline bool isInsidePair(const QString &text, int position)
{
    return position > 0 && position < text.size() && text.at(position).isLowSurrogate()
            && text.at(position - 1).isHighSurrogate();
}
