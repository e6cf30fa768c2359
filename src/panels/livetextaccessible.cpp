// SPDX-License-Identifier: Apache-2.0
#include "panels/livetextaccessible.h"

#include "panels/livetextview.h"

#include <QAccessible>
#include <QEvent>
#include <QScrollBar>

#include <algorithm>

namespace {

using Window = LiveTextAccessible::Window;

// The name under which makeAccessible looks for a view's watcher among its children, so that a
// second one is not added.
const QString WatcherName = QStringLiteral("LiveTextWatcher");

// The window's offset of a place shown; places before the window count as its start, places
// after it as its end.
int windowOffset(const Window &window, const LiveTextView::ShownPlace &place)
{
    const auto it = std::lower_bound(window.lines.begin(), window.lines.end(), place.line);
    if (it == window.lines.end())
        return window.text.size();
    const int i = int(it - window.lines.begin());
    if (*it != place.line)
        return window.starts.at(i);
    // The line's end is just before the line feed that joins it to the next. With starts 0 and 6
    // the first line holds five characters, and a column of 9 is held to offset 5, not let into
    // the next line.
    const int next =
            i + 1 < window.starts.size() ? window.starts.at(i + 1) - 1 : window.text.size();
    return qMin(window.starts.at(i) + place.column, next);
}

// The place shown at an offset of the window.
LiveTextView::ShownPlace placeAt(const Window &window, int offset)
{
    if (window.lines.isEmpty())
        return { 0, 0 };
    const int at = qBound(0, offset, window.text.size());
    // The last line that starts at or before the offset. With starts 0 and 6, offset 5 is the end
    // of the first line and 6 is column 0 of the second.
    const int i = int(std::upper_bound(window.starts.begin(), window.starts.end(), at)
                      - window.starts.begin())
            - 1;
    return { window.lines.at(i), at - window.starts.at(i) };
}

// Tells the screen reader what changed in the window, the cursor and the selection. Every such
// change repaints the view, so the window is compared at each painting; only the part of the
// window that changed is sent.
class LiveTextWatcher : public QObject
{
public:
    // The watcher is the view's child and goes with it. It takes the present window, cursor and
    // anchor at once, so that the first comparison reports only what changed since then.
    explicit LiveTextWatcher(LiveTextView *view) : QObject(view), view(view)
    {
        setObjectName(WatcherName);
        // A scroll area paints on its viewport, so the paint events pass there and not at the view
        // itself.
        view->viewport()->installEventFilter(this);
        shown = LiveTextAccessible::window(view);
        cursor = windowOffset(shown, view->cursorPlace());
        anchor = windowOffset(shown, view->anchorPlace());
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The comparison runs just before the view paints, and several changes drawn by one
        // painting are told as one. Without an active reader no window is built; the old one stays
        // until a reader is active and the next painting compares with it.
        if (event->type() == QEvent::Paint && QAccessible::isActive())
            compare();
        return QObject::eventFilter(watched, event);
    }

private:
    void compare()
    {
        Window now = LiveTextAccessible::window(view);
        const int newCursor = windowOffset(now, view->cursorPlace());
        const int newAnchor = windowOffset(now, view->anchorPlace());
        if (now.text != shown.text) {
            const QString &before = shown.text;
            const QString &after = now.text;
            // The changed part is what remains between the longest common beginning and the
            // longest common end. From "ab" to "abcd", front is 2 and back 0: nothing is removed
            // and "cd" is inserted at 2.
            int front = 0;
            const int shorter = qMin(before.size(), after.size());
            while (front < shorter && before.at(front) == after.at(front))
                ++front;
            int back = 0;
            // The end may not reach into the beginning already matched. From "aa" to "aaa" front
            // is 2; counting the same two characters again from the back would make the removed
            // length negative.
            while (back < shorter - front
                   && before.at(before.size() - 1 - back) == after.at(after.size() - 1 - back))
                ++back;
            QAccessibleTextUpdateEvent update(view, front,
                                              before.mid(front, before.size() - front - back),
                                              after.mid(front, after.size() - front - back));
            QAccessible::updateAccessibility(&update);
        }
        // The cursor is told after the text, since its offset counts in the new text. A changed
        // text is reason enough, even when the number is the same as before.
        if (newCursor != cursor || now.text != shown.text) {
            QAccessibleTextCursorEvent moved(view, newCursor);
            QAccessible::updateAccessibility(&moved);
        }
        if (newAnchor != anchor || newCursor != cursor) {
            QAccessibleTextSelectionEvent selected(view, qMin(newAnchor, newCursor),
                                                   qMax(newAnchor, newCursor));
            QAccessible::updateAccessibility(&selected);
        }
        // Only now may the old window go: the comparisons above still read its text.
        shown = std::move(now);
        cursor = newCursor;
        anchor = newAnchor;
    }

    LiveTextView *view;
    Window shown;
    int cursor = 0;
    int anchor = 0;
};

QAccessibleInterface *makeAccessible(const QString &key, QObject *object)
{
    Q_UNUSED(key)
    auto *view = qobject_cast<LiveTextView *>(object);
    // Qt offers the factory objects of other kinds too; a null answer leaves them to the other
    // factories.
    if (view == nullptr)
        return nullptr;
    // Qt makes the interface again after deleting it; the view keeps its one watcher.
    if (view->findChild<QObject *>(WatcherName, Qt::FindDirectChildrenOnly) == nullptr)
        new LiveTextWatcher(view);
    return new LiveTextAccessible(view);
}

} // namespace

LiveTextAccessible::LiveTextAccessible(LiveTextView *view)
    : QAccessibleWidget(view, QAccessible::EditableText)
{
}

void LiveTextAccessible::install()
{
    QAccessible::installFactory(makeAccessible);
}

LiveTextView *LiveTextAccessible::view() const
{
    return static_cast<LiveTextView *>(widget());
}

// Built anew at each call from what the view shows then, so an offset is good only for the window
// it came from. A view without lines gives an empty window. The line numbers must ascend, because
// windowOffset searches them by halving; the cursor's line is therefore put before or after the
// visible ones, and may come on top of the MaxLines.
Window LiveTextAccessible::window(const LiveTextView *view)
{
    Window window;
    const int count = view->lineCount();
    if (count <= 0)
        return window;
    const int first = qBound(0, view->firstVisibleLine(), count - 1);
    const int below = view->lineAt(QPoint(0, view->viewport()->height() - 1));
    const int last = qBound(first, below, qMin(count - 1, first + MaxLines - 1));
    const int caret = qBound(0, view->cursorPlace().line, count - 1);
    if (caret < first)
        window.lines.append(caret);
    for (int line = first; line <= last; ++line)
        window.lines.append(line);
    if (caret > last)
        window.lines.append(caret);
    for (int i = 0; i < window.lines.size(); ++i) {
        if (i > 0)
            window.text += QLatin1Char('\n');
        // The start is taken after the joining line feed is added: "ab" and "cde" make starts 0
        // and 3.
        window.starts.append(window.text.size());
        window.text += view->lineText(window.lines.at(i));
    }
    return window;
}

void *LiveTextAccessible::interface_cast(QAccessible::InterfaceType type)
{
    // The text interface is the second base class, so its address differs from that of this
    // object. The cast must come before the pointer loses its type.
    if (type == QAccessible::TextInterface)
        return static_cast<QAccessibleTextInterface *>(this);
    return QAccessibleWidget::interface_cast(type);
}

QAccessible::Role LiveTextAccessible::role() const
{
    return QAccessible::EditableText;
}

QAccessible::State LiveTextAccessible::state() const
{
    QAccessible::State state = QAccessibleWidget::state();
    state.readOnly = view()->isReadOnly();
    state.editable = !view()->isReadOnly();
    state.multiLine = true;
    state.selectableText = true;
    return state;
}

// An anchor outside the window is moved to the nearest place in it by windowOffset, so only the
// part of the selection that the window holds is reported. Both offsets are 0 when there is none.
void LiveTextAccessible::selection(int selectionIndex, int *startOffset, int *endOffset) const
{
    *startOffset = *endOffset = 0;
    if (selectionIndex != 0 || !view()->hasSelection())
        return;
    const Window shown = window(view());
    const int anchor = windowOffset(shown, view()->anchorPlace());
    const int cursor = windowOffset(shown, view()->cursorPlace());
    *startOffset = qMin(anchor, cursor);
    *endOffset = qMax(anchor, cursor);
}

int LiveTextAccessible::selectionCount() const
{
    if (!view()->hasSelection())
        return 0;
    int start = 0;
    int end = 0;
    selection(0, &start, &end);
    return end > start ? 1 : 0;
}

void LiveTextAccessible::addSelection(int startOffset, int endOffset)
{
    // The view has a single selection, so adding one replaces it.
    setSelection(0, startOffset, endOffset);
}

void LiveTextAccessible::removeSelection(int selectionIndex)
{
    // The selection is dropped by setting both its ends to the cursor's place.
    if (selectionIndex == 0)
        setCursorPosition(cursorPosition());
}

void LiveTextAccessible::setSelection(int selectionIndex, int startOffset, int endOffset)
{
    if (selectionIndex != 0)
        return;
    const Window shown = window(view());
    // An offset goes from the window to a line and column, then to a character of the view's text.
    // A character may be shown as a name several columns wide; an offset inside the name gives
    // that character. Places in the note or the older lines give the text's start.
    view()->setSelection(view()->textOffsetAt(placeAt(shown, startOffset)),
                         view()->textOffsetAt(placeAt(shown, endOffset)));
}

int LiveTextAccessible::cursorPosition() const
{
    return windowOffset(window(view()), view()->cursorPlace());
}

void LiveTextAccessible::setCursorPosition(int position)
{
    const int offset = view()->textOffsetAt(placeAt(window(view()), position));
    view()->setSelection(offset, offset);
}

QString LiveTextAccessible::text(int startOffset, int endOffset) const
{
    const QString text = window(view()).text;
    const int start = qBound(0, startOffset, text.size());
    // A negative end means the window's end: from 3 to -1 in twelve characters gives the last
    // nine. An end before the start gives an empty string.
    const int end = endOffset < 0 ? text.size() : qBound(start, endOffset, text.size());
    return text.mid(start, end - start);
}

int LiveTextAccessible::characterCount() const
{
    return window(view()).text.size();
}

QRect LiveTextAccessible::characterRect(int offset) const
{
    // Where a character is drawn is known only while painting; the reader is given its line's
    // band across the view, which is where a magnifier needs to look.
    const Window shown = window(view());
    const LiveTextView::ShownPlace place = placeAt(shown, offset);
    const int first = view()->firstVisibleLine();
    const QRect area = view()->viewport()->rect();
    // The cursor's line may be in the window while scrolled out above; it has no place on the
    // screen.
    if (place.line < first)
        return QRect();
    // The line at a height only grows downwards: the band's top and bottom are found by halving.
    const auto firstBelow = [this, &area](int line) {
        int low = area.top();
        // One past the last pixel stands for "not on show", the result when no height reaches the
        // line.
        int high = area.bottom() + 1;
        while (low < high) {
            const int middle = (low + high) / 2;
            if (view()->lineAt(QPoint(0, middle)) >= line)
                high = middle;
            else
                low = middle + 1;
        }
        return low;
    };
    const int top = firstBelow(place.line);
    const int bottom = firstBelow(place.line + 1);
    if (top > area.bottom() || bottom <= top)
        return QRect();
    const QRect band(area.left(), top, area.width(), bottom - top);
    return QRect(view()->viewport()->mapToGlobal(band.topLeft()), band.size());
}

// Gives the start of the line under the point, not the character, in keeping with the whole-line
// bands of characterRect. It is -1 outside the viewport and for a line the window leaves out.
int LiveTextAccessible::offsetAtPoint(const QPoint &point) const
{
    const QPoint local = view()->viewport()->mapFromGlobal(point);
    if (!view()->viewport()->rect().contains(local))
        return -1;
    const Window shown = window(view());
    const int line = view()->lineAt(local);
    const auto it = std::find(shown.lines.begin(), shown.lines.end(), line);
    return it == shown.lines.end() ? -1 : shown.starts.at(int(it - shown.lines.begin()));
}

void LiveTextAccessible::scrollToSubstring(int startIndex, int endIndex)
{
    Q_UNUSED(endIndex)
    view()->revealTextPosition(view()->textOffsetAt(placeAt(window(view()), startIndex)));
    // revealTextPosition only notes the offset; the scrolling is done by the next render, which is
    // asked for here.
    view()->scheduleRender();
}

QString LiveTextAccessible::attributes(int offset, int *startOffset, int *endOffset) const
{
    Q_UNUSED(offset)
    // One run without attributes: the gray names and blue ranges are read as their text.
    *startOffset = 0;
    *endOffset = characterCount();
    return QString();
}
