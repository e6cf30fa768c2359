// SPDX-License-Identifier: Apache-2.0
#include "panels/textselection.h"

#include "model/modelchange.h"

// Keeps both ends of the selection as absolute positions and subtracts front to get offsets of
// today's text. apply() must see each change of the text, or front no longer fits the offsets
// callers pass in.
void TextSelection::reset()
{
    front = anchorAt = cursorAt = 0;
}

void TextSelection::apply(const ModelChange &change)
{
    if (!change.textChanged())
        return;
    if (change.textReset)
        reset();
    else
        dropFront(change.removedFront);
}

void TextSelection::dropFront(int removed)
{
    if (removed <= 0)
        return;
    front += removed;
    // Reads the front already moved on. With front now 10, ends at 4 and 25 become 10 and 25; the
    // note's -1 is passed through, as qMax would pull it into the text.
    const auto kept = [this](qint64 position) {
        return position == NotePosition ? position : qMax(position, front);
    };
    anchorAt = kept(anchorAt);
    cursorAt = kept(cursorAt);
}

int TextSelection::relative(qint64 position, int size) const
{
    return int(qBound<qint64>(0, position - front, size));
}

void TextSelection::select(int from, int to)
{
    anchorAt = absolute(from);
    cursorAt = absolute(to);
}

void TextSelection::selectAll(int size)
{
    anchorAt = NotePosition;
    cursorAt = absolute(size);
}

void TextSelection::moveCursor(qint64 position, bool extend)
{
    cursorAt = position;
    if (!extend)
        anchorAt = position;
}

QPair<int, int> TextSelection::selectedIn(int start, int end) const
{
    const qint64 from = qMax(selectionStart(), absolute(start));
    const qint64 to = qMin(selectionEnd(), absolute(end));
    if (to <= from)
        return { start, start };
    return { int(from - front), int(to - front) };
}

bool TextSelection::cursorIn(int start, int end, bool last) const
{
    // A cursor on the note, at -1, is before every stretch and so on none.
    return cursorAt >= absolute(start)
            && (cursorAt < absolute(end) || (last && cursorAt == absolute(end)));
}
