#include "panels/receivedtextview.h"

#include "model/wizardmodel.h"
#include "panels/notation.h"

#include <QElapsedTimer>
#include <QLocale>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

namespace {

int scheduledViews = 0;

qint64 now()
{
    static QElapsedTimer clock;
    if (!clock.isValid())
        clock.start();
    return clock.elapsed();
}

} // namespace

ReceivedTextView::ReceivedTextView(WizardModel *model, Notation notation, QWidget *parent)
    : QPlainTextEdit(parent), model(model), notation(notation)
{
    // Every arrival would otherwise stay on the undo stack for as long as the view lives.
    document()->setUndoRedoEnabled(false);
    blockStarts.push_back(0);

    grayFormat.setForeground(QColor(QStringLiteral("gray")));
    blueFormat.setForeground(QColor(Qt::blue));
    blueFormat.setFontWeight(QFont::Bold);
    noteFormat.setForeground(QColor(QStringLiteral("gray")));
    noteFormat.setFontItalic(true);

    renderTimer.setSingleShot(true);
    connect(&renderTimer, &QTimer::timeout, this, [this] {
        setPending(false);
        if (!onShow()) {
            hiddenPending = true;
            return;
        }
        render();
    });

    QScrollBar *bar = verticalScrollBar();
    // The reader's place: at the end the view follows the newest data, also when the layout
    // catches up later and the range grows without new text; anywhere else it stays.
    connect(bar, &QScrollBar::valueChanged, this, [this, bar](int value) {
        if (!editing)
            following = value >= bar->maximum();
    });
    connect(bar, &QScrollBar::rangeChanged, this, [this, bar](int, int maximum) {
        if (following && bar->value() != maximum) {
            const bool wasEditing = editing;
            editing = true;
            bar->setValue(maximum);
            editing = wasEditing;
        }
    });
    connect(document(), &QTextDocument::contentsChange, this, [this] {
        if (!editing)
            userEdited = true;
    });
    connect(model, &WizardModel::decodedDataChanged, this, [this] { onTextChanged(); });
    // Scrolling, resizing and late layout change which lines are on show; the names are
    // coloured once the event that did it is over.
    colourTimer.setSingleShot(true);
    connect(&colourTimer, &QTimer::timeout, this, [this] { colourNames(); });
    connect(bar, &QScrollBar::valueChanged, &colourTimer, [this] { colourTimer.start(0); });
    connect(bar, &QScrollBar::rangeChanged, &colourTimer, [this] { colourTimer.start(0); });

    hiddenPending = true;
    scheduleRender();
}

ReceivedTextView::~ReceivedTextView()
{
    setPending(false);
}

void ReceivedTextView::setHighlightSource(std::function<QVector<Range>()> source)
{
    highlightSource = std::move(source);
}

int ReceivedTextView::pendingRenders()
{
    return scheduledViews;
}

void ReceivedTextView::setPending(bool value)
{
    if (value == pending)
        return;
    pending = value;
    scheduledViews += value ? 1 : -1;
}

bool ReceivedTextView::onShow() const
{
    // Pages off the stack are hidden on purpose; a view in a window not shown yet still renders.
    for (const QWidget *w = this; w; w = w->parentWidget()) {
        if (w->isHidden() && w->testAttribute(Qt::WA_WState_ExplicitShowHide))
            return false;
        if (w->isWindow())
            break;
    }
    return true;
}

void ReceivedTextView::onTextChanged()
{
    const WizardModel::TextChange change = model->lastTextChange();
    if (change.reset) {
        resetPending = true;
        revealPending = -1;
        // Cleared (a new connection, the device chosen again): there is no place to keep, and
        // the new device's data is followed from its start.
        if (model->decodedData().isEmpty())
            following = true;
    } else {
        frontPending += change.removedFront;
        validEnd =
                qMax<qint64>(0, qMin<qint64>(validEnd - change.removedFront, change.appendedFrom));
        if (revealPending >= 0)
            revealPending = qMax(0, revealPending - change.removedFront);
    }
    scheduleRender();
}

void ReceivedTextView::scheduleRender()
{
    if (!onShow()) {
        // Laying out text nobody sees is wasted; it is rendered when the view is shown again.
        hiddenPending = true;
        renderTimer.stop();
        setPending(false);
        return;
    }
    if (pending)
        return;
    setPending(true);
    const qint64 sinceLast = now() - lastRender;
    renderTimer.start(int(qBound<qint64>(0, FrameMilliseconds - sinceLast, FrameMilliseconds)));
}

void ReceivedTextView::renderNow()
{
    renderTimer.stop();
    setPending(false);
    render();
}

void ReceivedTextView::catchUp()
{
    if (hiddenPending || pending)
        renderNow();
}

void ReceivedTextView::revealTextPosition(int offset)
{
    revealPending = offset;
}

void ReceivedTextView::resizeEvent(QResizeEvent *event)
{
    QPlainTextEdit::resizeEvent(event);
    colourTimer.start(0);
}

void ReceivedTextView::showEvent(QShowEvent *event)
{
    QPlainTextEdit::showEvent(event);
    if (hiddenPending)
        renderNow();
}

void ReceivedTextView::render()
{
    hiddenPending = false;
    // A local copy only: holding the model's text past this call would make its next append
    // copy the whole text.
    const QString text = model->decodedData();

    QScrollBar *bar = verticalScrollBar();
    const int place = bar->value();
    editing = true;
    const bool whole = resetPending || userEdited;
    if (whole) {
        renderAll(text);
    } else {
        if (frontPending > 0)
            removeFront(text, frontPending);
        if (validEnd < renderedEnd - origin)
            truncate(validEnd);
        append(text);
    }
    updateNote();
    applyHighlight(text);
    resetPending = false;
    userEdited = false;
    frontPending = 0;
    validEnd = text.size();

    // Appending leaves the place as it is and dropping the oldest lines moved it by what went;
    // after a rendering from scratch (a new encoding) the reader stays about where they were.
    if (following)
        bar->setValue(bar->maximum());
    else if (whole && bar->value() != place)
        bar->setValue(qMin(place, bar->maximum()));
    editing = false;

    if (revealPending >= 0) {
        const int offset = qMin(revealPending, text.size());
        revealPending = -1;
        const QTextBlock block = document()->findBlock(documentPosition(text, origin + offset));
        const QRectF shown = blockBoundingGeometry(block).translated(contentOffset());
        if (block.isValid() && (shown.top() < 0 || shown.bottom() > viewport()->height()))
            bar->setValue(block.firstLineNumber());
        following = bar->value() >= bar->maximum();
    }
    lastRender = now();
    colourNames();
}

void ReceivedTextView::renderAll(const QString &text)
{
    document()->clear();
    document()->setUndoRedoEnabled(false);
    origin = 0;
    blockStarts.clear();
    blockStarts.push_back(0);
    renderedEnd = 0;
    noteBlocks = 0;
    notedBytes = 0;
    highlighted.clear();
    append(text);
}

int ReceivedTextView::blockIndex(qint64 offset) const
{
    const auto it = std::upper_bound(blockStarts.begin(), blockStarts.end(), offset);
    return qMax(0, int(it - blockStarts.begin()) - 1);
}

void ReceivedTextView::removeFront(const QString &text, qint64 count)
{
    const qint64 newOrigin = origin + count;
    QScrollBar *bar = verticalScrollBar();
    const int place = bar->value();
    QTextCursor cursor(document());
    const QTextBlock first = document()->findBlockByNumber(noteBlocks);
    cursor.beginEditBlock();
    int removedLines = 0;
    if (newOrigin >= renderedEnd || newOrigin >= blockStarts.back()) {
        // Nothing rendered but (part of) the open line stays: that line is rendered again.
        removedLines = document()->lastBlock().firstLineNumber() - first.firstLineNumber();
        cursor.setPosition(first.position());
        cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        blockStarts.clear();
        blockStarts.push_back(newOrigin);
        renderedEnd = newOrigin;
    } else {
        const int b = blockIndex(newOrigin);
        const bool whole = blockStarts[b] == newOrigin;
        const int keptBlock = whole ? b : b + 1;
        const QTextBlock kept = document()->findBlockByNumber(noteBlocks + keptBlock);
        removedLines = kept.firstLineNumber() - first.firstLineNumber();
        cursor.setPosition(first.position());
        cursor.setPosition(kept.position(), QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        for (int i = 0; i < keptBlock; ++i)
            blockStarts.pop_front();
        if (!whole) {
            // The rest of a line cut in the middle becomes a block of its own.
            const int restEnd = int(blockStarts.front() - newOrigin);
            QString rest;
            appendLine(rest, text, 0, restEnd);
            rest += QLatin1Char('\n');
            cursor.insertText(rest, plainFormat);
            document()->findBlockByNumber(noteBlocks).setUserState(-1);
            blockStarts.push_front(newOrigin);
            --removedLines;
        }
    }
    cursor.endEditBlock();
    origin = newOrigin;

    QVector<Range> shifted;
    for (const Range &range : qAsConst(highlighted)) {
        const int start = int(range.start - count);
        const int end = start + range.length;
        if (end > 0)
            shifted.append({ qMax(0, start), end - qMax(0, start) });
    }
    highlighted = shifted;

    if (!following)
        bar->setValue(qMax(0, place - removedLines));
}

void ReceivedTextView::truncate(qint64 to)
{
    const qint64 cut = origin + to;
    if (cut >= blockStarts.back())
        return; // only the open line, which the append renders again anyway
    const int b = blockIndex(cut);
    QTextCursor cursor(document());
    cursor.setPosition(document()->findBlockByNumber(noteBlocks + b).position());
    cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    while (int(blockStarts.size()) > b + 1)
        blockStarts.pop_back();
    renderedEnd = blockStarts.back();
}

void ReceivedTextView::append(const QString &text)
{
    QTextCursor cursor(document());
    cursor.beginEditBlock();
    const qint64 lineStart = blockStarts.back();
    for (const Range &range : qAsConst(highlighted)) {
        if (origin + range.start + range.length > lineStart)
            highlightDirty = true;
    }
    if (renderedEnd > lineStart) {
        // The open line is rendered again with what was added to it.
        cursor.setPosition(document()->lastBlock().position());
        cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        document()->lastBlock().setUserState(-1);
    } else {
        cursor.movePosition(QTextCursor::End);
    }
    int pos = int(lineStart - origin);
    const int size = text.size();
    // One insertion in one format for the whole arrival: the document keeps it as one piece,
    // which is what keeps appending cheap however long the text grows. The names of control
    // characters are coloured gray line by line as the lines come on show.
    QString chunk;
    chunk.reserve(qMin(size - pos + (size - pos) / 8, 1024 * 1024 + 2 * MaxLineLength * 5));
    while (pos < size) {
        const int end = lineEnd(text, pos);
        if (end < 0) {
            appendLine(chunk, text, pos, size);
            pos = size;
            break;
        }
        appendLine(chunk, text, pos, end);
        chunk += QLatin1Char('\n');
        blockStarts.push_back(origin + end);
        pos = end;
        // A whole capture rendered at once goes in by the megabyte, so that it never needs a
        // second copy of itself on the side.
        if (chunk.size() >= 1024 * 1024) {
            cursor.insertText(chunk, plainFormat);
            chunk.resize(0);
        }
    }
    if (!chunk.isEmpty())
        cursor.insertText(chunk, plainFormat);
    cursor.endEditBlock();
    renderedEnd = origin + qMax(pos, int(lineStart - origin));
}

void ReceivedTextView::appendLine(QString &out, const QString &text, int from, int to) const
{
    const QChar *data = text.constData();
    if (notation == PlainText) {
        // The line's own end is the block's end; it is not shown as a character.
        int end = to;
        if (end > from && data[end - 1] == QLatin1Char('\n'))
            --end;
        if (end > from && data[end - 1] == QLatin1Char('\r'))
            --end;
        for (int i = from; i < end; ++i)
            out += displayCharacter(data[i]);
        return;
    }
    for (int i = from; i < to; ++i) {
        const QChar c = data[i];
        if (isNamedControl(c))
            out += controlNotation(c);
        else
            out += displayCharacter(c);
    }
}

void ReceivedTextView::colourNames()
{
    if (notation != ControlNames)
        return;
    // Only settled text: a pending rendering may have to change what the document holds.
    const QString text = model->decodedData();
    const bool stale = resetPending || userEdited || frontPending > 0;
    const int valid = stale ? 0 : int(qMin<qint64>(validEnd, renderedEnd - origin));
    const int height = viewport()->height();
    const QPointF offset = contentOffset();
    const bool wasEditing = editing;
    editing = true;
    QTextCursor cursor(document());
    bool first = true;
    bool changed = false;
    for (QTextBlock block = firstVisibleBlock(); block.isValid() && valid > 0;
         block = block.next()) {
        // The top line at least, also in a view that was never laid out on screen.
        if (!first && blockBoundingGeometry(block).translated(offset).top() > height)
            break;
        first = false;
        const int k = block.blockNumber() - noteBlocks;
        if (k < 0 || k >= int(blockStarts.size()) || block.userState() == ColouredBlock)
            continue;
        const int from = int(blockStarts[k] - origin);
        const int end = k + 1 < int(blockStarts.size()) ? int(blockStarts[k + 1] - origin)
                                                        : int(renderedEnd - origin);
        if (end > valid)
            continue;
        if (!changed)
            cursor.beginEditBlock();
        changed = true;
        int position = block.position();
        int runStart = -1;
        const auto flush = [&] {
            if (runStart >= 0 && position > runStart) {
                cursor.setPosition(runStart);
                cursor.setPosition(position, QTextCursor::KeepAnchor);
                cursor.setCharFormat(grayFormat);
            }
            runStart = -1;
        };
        const QChar *data = text.constData();
        for (int i = from; i < end && i < text.size(); ++i) {
            const QChar c = data[i];
            const bool name = isNamedControl(c);
            bool gray = name;
            for (const Range &range : qAsConst(highlighted))
                gray = gray && !(i >= range.start && i < range.start + range.length);
            if (!gray)
                flush();
            else if (runStart < 0)
                runStart = position;
            position += shownLength(c);
        }
        flush();
        block.setUserState(ColouredBlock);
    }
    if (changed)
        cursor.endEditBlock();
    editing = wasEditing;
}

int ReceivedTextView::documentPosition(const QString &text, qint64 offset) const
{
    const int b = blockIndex(offset);
    int position = document()->findBlockByNumber(noteBlocks + b).position();
    const int from = int(blockStarts[b] - origin);
    const int to = qMin(int(offset - origin), text.size());
    const QChar *data = text.constData();
    for (int i = from; i < to; ++i)
        position += shownLength(data[i]);
    return position;
}

int ReceivedTextView::shownLength(QChar c) const
{
    // Plain text shows a line's own end as the block's end, not as a character.
    if (notation == PlainText)
        return (c == QLatin1Char('\r') || c == QLatin1Char('\n')) ? 0 : 1;
    return isNamedControl(c) ? controlNotation(c).size() : 1;
}

void ReceivedTextView::updateNote()
{
    const qint64 discarded = model->bytesDiscarded();
    if (discarded == notedBytes)
        return;
    QTextCursor cursor(document());
    cursor.beginEditBlock();
    if (discarded <= 0) {
        cursor.setPosition(document()->findBlockByNumber(noteBlocks).position(),
                           QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        noteBlocks = 0;
    } else {
        const QString note =
                tr("Earlier data were discarded: the oldest %1 bytes received are no longer kept.")
                        .arg(QLocale::c().toString(discarded));
        if (noteBlocks == 0) {
            cursor.insertText(note, noteFormat);
            cursor.insertBlock(QTextBlockFormat(), plainFormat);
            noteBlocks = 1;
            // The text below moved down by the note's line.
            if (!following)
                verticalScrollBar()->setValue(verticalScrollBar()->value() + 1);
        } else {
            cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
            cursor.insertText(note, noteFormat);
        }
    }
    cursor.endEditBlock();
    notedBytes = qMax<qint64>(0, discarded);
}

void ReceivedTextView::applyHighlight(const QString &text)
{
    if (!highlightSource)
        return;
    const int rendered = int(renderedEnd - origin);
    QVector<Range> wanted;
    const QVector<Range> source = highlightSource();
    for (const Range &range : source) {
        const int start = qBound(0, range.start, rendered);
        const int end = qBound(start, range.start + range.length, qMin(rendered, text.size()));
        if (end > start)
            wanted.append({ start, end - start });
    }
    if (wanted == highlighted && !highlightDirty)
        return;
    QTextCursor cursor(document());
    cursor.beginEditBlock();
    // Only the ranges whose highlight changes are styled again: the old ones plain, the new
    // ones bold blue.
    for (const Range &range : qAsConst(highlighted)) {
        if (!wanted.contains(range) || highlightDirty)
            restyle(cursor, text, range, false);
    }
    for (const Range &range : qAsConst(wanted))
        restyle(cursor, text, range, true);
    cursor.endEditBlock();
    highlighted = wanted;
    highlightDirty = false;
}

void ReceivedTextView::restyle(QTextCursor &cursor, const QString &text, const Range &range,
                               bool highlight)
{
    const int rendered = int(renderedEnd - origin);
    const int from = qMin(range.start, rendered);
    const int to = qMin(range.start + range.length, rendered);
    if (to <= from)
        return;
    int k = blockIndex(origin + from);
    int position = documentPosition(text, origin + from);
    int runStart = position;
    const QTextCharFormat &format = highlight ? blueFormat : plainFormat;
    const auto flush = [&] {
        if (position > runStart) {
            cursor.setPosition(runStart);
            cursor.setPosition(position, QTextCursor::KeepAnchor);
            cursor.setCharFormat(format);
        }
        runStart = position;
    };
    if (!highlight) {
        // The names in there lost their gray; they get it back once on show.
        const int last = blockIndex(origin + to - 1);
        for (int b = k; b <= last; ++b)
            document()->findBlockByNumber(noteBlocks + b).setUserState(-1);
    }
    const QChar *data = text.constData();
    for (int i = from; i < to; ++i) {
        if (k + 1 < int(blockStarts.size()) && origin + i == blockStarts[k + 1]) {
            flush();
            ++position; // the block separator
            runStart = position;
            ++k;
        }
        position += shownLength(data[i]);
    }
    flush();
}
