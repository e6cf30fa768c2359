// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QMetaType>
#include <QStringList>

// What one change of the model's inputs did, as one value: views apply it instead of asking
// the model what changed.
struct ModelChange
{
    // What started it: new or cleared bytes, a new encoding, the text decoded again, a new
    // rule set (or the text cut again), new settings as a whole (loaded, proposed or a new
    // connection: the text is new when the encoding changed with them).
    enum class Cause { Data, Encoding, Redecoded, Rules, Settings };
    Cause cause = Cause::Data;

    // The decoded text: when `textReset`, it is new as a whole; otherwise its first
    // `removedFront` characters of the previous text were dropped (memory cap) and the text from
    // `appendedFrom` (a position in the new text) on is new; everything between is as it was.
    // A change of the rules leaves the text as it was: no reset, appendedFrom at its end.
    bool textReset = true;
    int removedFront = 0;
    int appendedFrom = 0;

    // Index of the first transaction that may differ from the list before (0 when the whole
    // list may differ); the entries before it are equal to the previous ones.
    int firstChangedTransaction = 0;

    // Why each marker does not work fully, in marker order: empty when it works.
    QStringList markerProblems;

    bool textChanged() const
    {
        return cause == Cause::Settings ? textReset : cause != Cause::Rules;
    }
};

Q_DECLARE_METATYPE(ModelChange)
