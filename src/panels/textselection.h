// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QPair>
#include <QtGlobal>

struct ModelChange;

// The reader's cursor and selection in a text that grows at its end and loses its front (the
// memory cap): positions are counted from the first character the text had when it began, so
// they stay on their characters while characters before them go. The note above the text (that
// older data were discarded) is a place of its own, before every character.
class TextSelection
{
public:
    static constexpr qint64 NotePosition = -1;

    // The text is new as a whole: the cursor at its start, nothing selected.
    void reset();
    // One change of the text as the model records it. Characters appended change no place;
    // places on characters dropped from the front move to the first one kept, so a selection
    // that lost its beginning starts there, and one dropped whole is none.
    void apply(const ModelChange &change);
    void dropFront(int removed);

    // Characters dropped from the front since the text began.
    qint64 shift() const { return front; }
    qint64 absolute(int offset) const { return offset + front; }
    // The offset in today's text (of `size` characters) of a place; the note's: 0.
    int relative(qint64 position, int size) const;

    qint64 anchor() const { return anchorAt; }
    qint64 cursor() const { return cursorAt; }
    bool hasSelection() const { return anchorAt != cursorAt; }
    qint64 selectionStart() const { return qMin(anchorAt, cursorAt); }
    qint64 selectionEnd() const { return qMax(anchorAt, cursorAt); }

    // Offsets of today's text; the cursor ends at `to`.
    void select(int from, int to);
    // The note and the whole text of `size` characters.
    void selectAll(int size);
    // To a place; `extend` keeps the other end where it was.
    void moveCursor(qint64 position, bool extend);

    // The part of the stretch [start, end) of today's text that is selected, as offsets of
    // today's text (empty when none is).
    QPair<int, int> selectedIn(int start, int end) const;
    // Whether the cursor is on the stretch [start, end); at its end only for the last line.
    bool cursorIn(int start, int end, bool last) const;

private:
    qint64 front = 0;
    qint64 anchorAt = 0;
    qint64 cursorAt = 0;
};
