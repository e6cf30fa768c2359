#pragma once

#include <QString>

// The text with every unpaired surrogate replaced by U+FFFD, as the decoders already do with
// other invalid input; a valid text comes back unchanged, without a copy. Some codecs pass
// unpaired surrogates through, and a text holding one makes every regular expression search
// on it fail. A high surrogate at the very end counts as unpaired: a caller that decodes piece
// by piece holds it back until the next piece has arrived.
QString replaceUnpairedSurrogates(const QString &text);
