// SPDX-License-Identifier: Apache-2.0
#include "panels/livetextview.h"

#include "model/modelchange.h"
#include "model/modelcore.h"
#include "model/notation.h"
#include "panels/findbar.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QtMath>

#include <algorithm>
#include <limits>

namespace {

int scheduledViews = 0;

constexpr int Margin = LiveTextView::TextMargin;

qint64 now()
{
    static QElapsedTimer clock;
    if (!clock.isValid())
        clock.start();
    return clock.elapsed();
}

} // namespace

LiveTextView::LiveTextView(Notation notation, QWidget *parent)
    : LiveTextView(nullptr, notation, parent)
{
}

LiveTextView::LiveTextView(const ModelCore *model, Notation notation, QWidget *parent)
    : QAbstractScrollArea(parent),
      model(model),
      notation(notation),
      index(notation != DisplayText, notation != DisplayText),
      shaper(notation == ControlNames          ? TextLineShaper::Ends::Named
                     : notation == DisplayText ? TextLineShaper::Ends::FeedOnly
                                               : TextLineShaper::Ends::Hidden),
      byteRows(model)
{
    grayFormat.setForeground(QColor(QStringLiteral("gray")));
    blueFormat.setForeground(QColor(Qt::blue));
    blueFormat.setFontWeight(QFont::Bold);
    noteFormat.setForeground(QColor(QStringLiteral("gray")));
    noteFormat.setFontItalic(true);
    byteRows.setFormats(grayFormat, blueFormat);
    shaper.setFormats(grayFormat, blueFormat);

    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled, false);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setBackgroundRole(QPalette::Base);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    verticalScrollBar()->setSingleStep(1);

    renderTimer.setSingleShot(true);
    connect(&renderTimer, &QTimer::timeout, this, [this] {
        setPending(false);
        if (!onShow()) {
            hiddenPending = true;
            return;
        }
        render();
    });
    // Dragging a selection beyond the view scrolls it.
    dragTimer.setInterval(50);
    connect(&dragTimer, &QTimer::timeout, this, &LiveTextView::dragOn);

    // The reader's place: at the end the view follows the newest data; anywhere else it stays.
    QScrollBar *bar = verticalScrollBar();
    connect(bar, &QScrollBar::valueChanged, this, [this, bar](int value) {
        if (!adjusting)
            following = value >= bar->maximum();
    });
    if (model)
        connect(model, &ModelCore::changed, this, &LiveTextView::applyChange);

    finder = FindBar::attach(this,
                             { [this] { return currentText(); },
                               [](const QString &typed) { return fromNotation(typed); },
                               [this](int start, int length) { showMatch(start, length); },
                               [this] { return index.characterShift(); } });

    // The open find bar takes the bottom of the view: the text above it stays readable.
    finder->installEventFilter(this);

    hiddenPending = true;
    scheduleRender();
}

void LiveTextView::dragOn()
{
    const int height = viewport()->height();
    QScrollBar *bar = verticalScrollBar();
    if (dragPoint.y() < 0)
        bar->setValue(bar->value() - 1);
    else if (dragPoint.y() >= height)
        bar->setValue(bar->value() + 1);
    else
        return;
    const QPoint inside(dragPoint.x(), qBound(0, dragPoint.y(), height - 1));
    moveCursor(positionAt(inside), true);
}

bool LiveTextView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == finder && (event->type() == QEvent::Show || event->type() == QEvent::Hide)) {
        setViewportMargins(0, 0, 0, event->type() == QEvent::Show ? finder->height() : 0);
        if (!indexStale)
            updateGeometry(0);
    }
    return QAbstractScrollArea::eventFilter(watched, event);
}

LiveTextView::~LiveTextView()
{
    setPending(false);
}

QString LiveTextView::currentText() const
{
    return model ? model->decodedData() : ownText;
}

qint64 LiveTextView::discardedBytes() const
{
    return model ? qMax<qint64>(0, model->bytesDiscarded()) : 0;
}

qint64 LiveTextView::byteOffset(int character) const
{
    return model ? model->byteOffset(character) : character;
}

namespace {

// Laying out one wrapped line costs more than its length: a long one is what blocks.
int longestLine(const QString &text)
{
    int longest = 0;
    int from = 0;
    while (from <= text.size()) {
        int end = text.indexOf(QLatin1Char('\n'), from);
        if (end < 0)
            end = int(text.size());
        longest = qMax(longest, end - from);
        from = end + 1;
    }
    return longest;
}

} // namespace

void LiveTextView::setText(const QString &text)
{
    if (model)
        return;
    ownText = text;
    // Words are wrapped at the view's width only where laying out every line to count the rows
    // costs little: a transaction of a receipt's size. A larger one (a Start that nothing
    // closes, a stream without line ends) is cut into lines of MaxLineLength as the raw views
    // are, so that only the lines on show are laid out and nothing blocks the window.
    wrapsWords = notation == DisplayText && text.size() <= WordWrapLimit
            && longestLine(text) <= WrappedLineLimit;
    index = TextLineIndex(notation != DisplayText, notation != DisplayText || !wrapsWords);
    resetIndex(ownText);
    typed.clear();
    revealPending = -1;
    // Another text: shown from its start, as a document would be.
    following = false;
    const bool wasAdjusting = adjusting;
    adjusting = true;
    verticalScrollBar()->setValue(0);
    adjusting = wasAdjusting;
    if (onShow())
        renderNow();
    else
        scheduleRender();
}

void LiveTextView::setPlaceholderText(const QString &text)
{
    placeholder = text;
    viewport()->update();
}

void LiveTextView::setHistorySource(std::function<int()> count, std::function<QString(int)> line,
                                    std::function<bool()> fromStart)
{
    historyCount = std::move(count);
    historyLine = std::move(line);
    historyReachesStart = std::move(fromStart);
    layouts.clear();
    scheduleRender();
}

void LiveTextView::showHistoryLine(qint64 line)
{
    renderNow();
    if (line < 0 || line >= shownHistory)
        return;
    following = false;
    scrollToLine(noteLines() + int(line));
}

void LiveTextView::setHighlightSource(std::function<QVector<Range>()> source)
{
    highlightSource = std::move(source);
}

int LiveTextView::pendingRenders()
{
    return scheduledViews;
}

void LiveTextView::setPending(bool value)
{
    if (value == pending)
        return;
    pending = value;
    scheduledViews += value ? 1 : -1;
}

bool LiveTextView::onShow() const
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

void LiveTextView::applyChange(const ModelChange &change)
{
    if (!change.textChanged())
        return;
    byteRows.invalidate(); // the bytes moved
    if (change.textReset) {
        // Indexed now, also while hidden: the page change that shows the view then costs only
        // the lines on show.
        const QString text = currentText();
        resetIndex(text);
        revealPending = -1;
        // Cleared (a new connection, the device chosen again): there is no place to keep, and
        // the new device's data is followed from its start.
        if (text.isEmpty())
            following = true;
    } else if (!indexStale) {
        const qint64 linesBefore = index.lineShift();
        // A local copy only: holding the model's text past this call would make its next append
        // copy the whole text.
        const QString text = currentText();
        index.update(text, change.removedFront, change.appendedFrom);
        selection.apply(change);
        Q_ASSERT(selection.shift() == index.characterShift());
        droppedLines += int(index.lineShift() - linesBefore);
        dropChangedLayouts(change, text);
        if (change.removedFront > 0) {
            QVector<Range> shifted;
            for (const Range &range : qAsConst(highlighted)) {
                const int start = range.start - change.removedFront;
                const int end = start + range.length;
                if (end > 0)
                    shifted.append({ qMax(0, start), end - qMax(0, start) });
            }
            highlighted = shifted;
            if (revealPending >= 0)
                revealPending = qMax(0, revealPending - change.removedFront);
        }
    }
    seenBytes = model ? model->bytesReceived() : -1;
    seenCharacters = currentText().size();
    scheduleRender();
}

void LiveTextView::resetIndex(const QString &text)
{
    index.reset(text);
    selection.reset();
    layouts.clear();
    indexStale = false;
    droppedLines = 0;
}

void LiveTextView::scheduleRender()
{
    if (!onShow()) {
        // Nothing is laid out for a view nobody sees; it renders when shown again.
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

void LiveTextView::renderNow()
{
    renderTimer.stop();
    setPending(false);
    render();
}

void LiveTextView::catchUp()
{
    if (hiddenPending || pending)
        renderNow();
}

void LiveTextView::revealTextPosition(int offset)
{
    revealPending = offset;
}

void LiveTextView::followEnd()
{
    following = true;
    scheduleRender();
}

void LiveTextView::showMatch(int start, int length)
{
    const QString text = currentText();
    if (bytesMode) {
        const qint64 byte = byteOffset(qBound(0, start, int(text.size())));
        scrollToLine(int((byte + discardedBytes()) / BytesPerRow - firstRow()) + leadLines());
    } else {
        setSelection(start, start + length);
        scrollToOffset(text, start);
    }
    following = verticalScrollBar()->value() >= verticalScrollBar()->maximum();
    viewport()->update();
}

void LiveTextView::setReadOnly(bool value)
{
    readOnly = value;
}

void LiveTextView::insertPlainText(const QString &text)
{
    if (typed.isEmpty())
        typedAt = selection.cursor() == NotePosition ? absolute(0) : selection.cursor();
    typed += text;
    layouts.clear();
    viewport()->update();
}

void LiveTextView::showEvent(QShowEvent *event)
{
    QAbstractScrollArea::showEvent(event);
    if (hiddenPending)
        renderNow();
}

void LiveTextView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    if (!indexStale)
        updateGeometry(0);
}

void LiveTextView::changeEvent(QEvent *event)
{
    QAbstractScrollArea::changeEvent(event);
    if ((event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        && !indexStale)
        updateGeometry(0);
}

void LiveTextView::scrollContentsBy(int, int)
{
    viewport()->update();
}

void LiveTextView::render()
{
    hiddenPending = false;
    byteRows.invalidate();
    const QString text = currentText();
    if (indexStale)
        resetIndex(text);
    if (!typed.isEmpty())
        layouts.clear();
    typed.clear();

    takeHighlights(text);
    if (bytesMode)
        markBytes();

    if (bytesMode) {
        droppedLines = int(firstRow() - shownFirstRow);
        shownFirstRow = firstRow();
    }
    const int notesBefore = noteLines();
    const int leadsBefore = leadLines();
    // A reader among the older lines stays there: the lines that went from the text to the
    // history's end are all after that place.
    const bool inHistory =
            shownHistory > 0 && verticalScrollBar()->value() < unitOfLine(leadsBefore);
    if (noted != discardedBytes())
        layouts.dropUpTo(layoutKey(-1));
    noted = discardedBytes();
    const int history = historyCount && model && !bytesMode ? qMax(0, historyCount()) : 0;
    if (history < shownHistory)
        layouts.clear(); // another file or encoding: the older lines are read anew
    shownHistory = history;
    historyFromStart = history > 0 && historyReachesStart && historyReachesStart();
    // Lines dropped from the front moved the reader's place up; a new note or the history they
    // went to moved it down.
    updateGeometry(inHistory && history > 0 ? notesBefore - noteLines()
                                            : droppedLines - (leadLines() - leadsBefore));
    droppedLines = 0;

    if (revealPending >= 0)
        revealPendingPlace(text);
    viewport()->update();
    lastRender = now();
}

void LiveTextView::takeHighlights(const QString &text)
{
    QVector<Range> ranges;
    if (highlightSource) {
        const QVector<Range> source = highlightSource();
        for (const Range &range : source) {
            const int start = qBound(0, range.start, text.size());
            const int end = qBound(start, range.start + range.length, text.size());
            if (end > start)
                ranges.append({ start, end - start });
        }
    }
    // Bold ranges are part of the laid-out lines.
    if (ranges != highlighted)
        layouts.clear();
    highlighted = ranges;
}

void LiveTextView::revealPendingPlace(const QString &text)
{
    const qint64 byte = byteOffset(qMin(revealPending, text.size()));
    const int line = bytesMode
            ? int((byte + discardedBytes()) / BytesPerRow - firstRow()) + leadLines()
            : index.lineAt(text, qMin(revealPending, text.size())) + leadLines();
    revealPending = -1;
    scrollToLine(line);
    following = verticalScrollBar()->value() >= verticalScrollBar()->maximum();
}

void LiveTextView::updateGeometry(int dropped)
{
    const QString text = currentText();
    QScrollBar *bar = verticalScrollBar();
    frameLines = lineCount();
    if (rowMode())
        countRows(text);
    const int maximum = lastPageStart(text);
    const int place = bar->value();
    const bool wasAdjusting = adjusting;
    adjusting = true;
    const int spacing = qMax(1, QFontMetrics(shownFont()).lineSpacing());
    bar->setPageStep(qMax(1, (viewport()->height() - 2 * Margin) / spacing));
    bar->setRange(0, maximum);
    bar->setValue(following ? maximum : qBound(0, place - dropped, maximum));
    adjusting = wasAdjusting;
    if (!adjusting && !following)
        following = bar->value() >= maximum && maximum > 0 && place - dropped >= maximum;
    viewport()->update();
}

QFont LiveTextView::shownFont() const
{
    if (!bytesMode)
        return font();
    // Looked for once per font: every line laid out asks for it.
    if (fixedKnown && fixedFor == font())
        return fixedFont;
    fixedKnown = true;
    fixedFor = font();
    fixedFont = fixedFontOf(font());
    return fixedFont;
}

QFont LiveTextView::fixedFontOf(const QFont &base)
{
    // The bytes line up in columns: a fixed font of the text's size.
    QFont fixed(QStringLiteral("monospace"));
    fixed.setStyleHint(QFont::TypeWriter);
    if (!QFontInfo(fixed).fixedPitch())
        fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    if (base.pixelSize() > 0)
        fixed.setPixelSize(base.pixelSize());
    else
        fixed.setPointSizeF(base.pointSizeF());
    return fixed;
}

int LiveTextView::visibleWidth() const
{
    return qMax(1, viewport()->width() - 2 * Margin);
}

qint64 LiveTextView::layoutKey(int line) const
{
    // The note before every line; rows by their number since the device was attached; lines
    // by their number since the index was made.
    if (line < noteLines())
        return std::numeric_limits<qint64>::min();
    if (line < leadLines())
        return std::numeric_limits<qint64>::min() + 1 + (line - noteLines());
    const int own = line - leadLines();
    return bytesMode ? firstRow() + own : index.lineShift() + own;
}

const LineLayoutCache::Entry &LiveTextView::laidOut(const QString &text, int line) const
{
    layouts.setGeometry(visibleWidth(), shownFont());
    const qint64 key = layoutKey(line);
    if (const LineLayoutCache::Entry *entry = layouts.find(key))
        return *entry;
    return layouts.insert(key, shape(text, line));
}

qint64 LiveTextView::changedBytesFrom(const ModelChange &change) const
{
    // New bytes follow those seen at the last change; only a character they complete began
    // before them, a few bytes back. Asking the text for a character's first byte costs a
    // decoding walk through the whole arrival.
    const qint64 end = discardedBytes() + model->data().size();
    const int oldEnd = seenCharacters - change.removedFront;
    if (seenBytes >= 0 && end == model->bytesReceived() && change.appendedFrom >= oldEnd)
        return qMax<qint64>(0, seenBytes - 2 * MaxCharacterBytes);
    return byteOffset(qMax(0, change.appendedFrom - 1)) + discardedBytes();
}

void LiveTextView::dropChangedLayouts(const ModelChange &change, const QString &text)
{
    // The first line may have lost its beginning, the last may have grown, and lines after it
    // are new.
    if (bytesMode) {
        if (change.removedFront > 0)
            layouts.dropUpTo(firstRow());
        layouts.dropFrom(qMax<qint64>(0, changedBytesFrom(change) / BytesPerRow - 1));
        return;
    }
    if (change.removedFront > 0)
        layouts.dropUpTo(index.lineShift());
    const int from = qBound(0, change.appendedFrom - 1, int(text.size()));
    layouts.dropFrom(index.lineShift() + qMin(index.lineAt(text, from), index.lineCount() - 1));
}

void LiveTextView::countRows(const QString &text)
{
    const int lines = lineCount();
    rowStarts.resize(lines + 1);
    rowStarts[0] = 0;
    for (int line = 0; line < lines; ++line)
        rowStarts[line + 1] = rowStarts[line] + qMax(1, laidOut(text, line).layout->lineCount());
}

int LiveTextView::unitOfLine(int line) const
{
    if (!rowMode() || rowStarts.isEmpty())
        return line;
    return rowStarts.at(qBound(0, line, int(rowStarts.size()) - 1));
}

int LiveTextView::lastRowsStart(const QString &text) const
{
    // The first row of the last page: rows of the line that does not fit whole count singly.
    const int room = viewport()->height() - 2 * Margin;
    const int last = lineCount() - 1;
    const int total = unitOfLine(last + 1);
    int used = 0;
    for (int line = last; line >= 0; --line) {
        const LineLayoutCache::Entry &entry = laidOut(text, line);
        if (used + entry.height <= room) {
            used += entry.height;
            continue;
        }
        const int rows = entry.layout->lineCount();
        int fit = 0;
        while (fit < rows
               && used + qCeil(entry.height - entry.layout->lineAt(rows - 1 - fit).y()) <= room)
            ++fit;
        return qBound(0, unitOfLine(line) + rows - fit, qMax(0, total - 1));
    }
    return 0;
}

int LiveTextView::lastPageStart(const QString &text) const
{
    if (rowMode())
        return lastRowsStart(text);
    // The last line at the bottom: the first line of the last page is as far as one scrolls.
    const int room = viewport()->height() - 2 * Margin;
    const int last = lineCount() - 1;
    int used = 0;
    for (int line = last; line >= 0; --line) {
        used += laidOut(text, line).height;
        if (used > room)
            return qMin(line + 1, last);
    }
    return 0;
}

int LiveTextView::topOffset(const QString &text) const
{
    const QScrollBar *bar = verticalScrollBar();
    if (rowMode()) {
        // The top line shows from the row the scroll bar is at.
        const int line = firstVisibleLine();
        const int row = bar->value() - unitOfLine(line);
        if (row <= 0 || line >= lineCount())
            return 0;
        const QTextLayout &layout = *laidOut(text, line).layout;
        return row < layout.lineCount() ? -qFloor(layout.lineAt(row).y()) : 0;
    }
    // At the end, lines taller together than the view (a long line wrapped many times) show
    // their bottom, where the newest data are.
    if (bar->value() < bar->maximum())
        return 0;
    const int room = viewport()->height() - 2 * Margin;
    int used = 0;
    for (int line = firstPaintedLine(); line < paintedLines(); ++line)
        used += laidOut(text, line).height;
    return used > room ? room - used : 0;
}

int LiveTextView::firstPaintedLine() const
{
    const int line = firstVisibleLine();
    // The note and the history before the text stay where they were until the next frame.
    return line < leadLines() ? line : qMax(leadLines(), line - frameDrop());
}

int LiveTextView::firstVisibleLine() const
{
    const int value = verticalScrollBar()->value();
    if (!rowMode() || rowStarts.size() < 2)
        return value;
    const int line =
            int(std::upper_bound(rowStarts.cbegin(), rowStarts.cend(), value) - rowStarts.cbegin())
            - 1;
    return qBound(0, line, qMax(0, lineCount() - 1));
}

void LiveTextView::scrollToLine(int line)
{
    const QString text = currentText();
    const int top = firstVisibleLine();
    const int room = viewport()->height() - 2 * Margin;
    if (line >= top && line < lineCount()) {
        int y = topOffset(text);
        for (int l = top; l < line && y <= room; ++l)
            y += laidOut(text, l).height;
        if (y >= 0 && y + laidOut(text, line).height <= room)
            return;
    }
    QScrollBar *bar = verticalScrollBar();
    if (line < top) {
        bar->setValue(unitOfLine(line));
        return;
    }
    // Below: the line comes in at the bottom when moving by lines, at the top when jumping.
    int used = 0;
    int first = line;
    for (; first >= 0; --first) {
        used += laidOut(text, first).height;
        if (used > room)
            break;
    }
    const int bottomAligned = qMin(unitOfLine(line), unitOfLine(first + 1));
    bar->setValue(line - top > bar->pageStep() ? unitOfLine(line) : bottomAligned);
}

QString LiveTextView::noteText() const
{
    return tr("Earlier data were discarded: the oldest %1 bytes received are no longer kept.")
            .arg(QLocale::c().toString(noted));
}

int LiveTextView::lineCount() const
{
    return leadLines() + (bytesMode ? byteRows.rowCount() : index.lineCount());
}

void LiveTextView::setShowBytes(bool show)
{
    if (show == bytesMode || (show && !model))
        return;
    bytesMode = show;
    layouts.clear();
    if (show)
        markBytes();
    selection.moveCursor(absolute(0), false);
    typed.clear();
    shownFirstRow = firstRow();
    following = true;
    if (!indexStale)
        updateGeometry(0);
    scheduleRender();
}

void LiveTextView::markBytes()
{
    // The highlighted characters' bytes, counted since the device was attached.
    QVector<QPair<qint64, qint64>> ranges;
    const qint64 discarded = discardedBytes();
    for (const Range &range : qAsConst(highlighted)) {
        const qint64 from = byteOffset(range.start);
        const qint64 to = byteOffset(range.start + range.length);
        if (from >= 0 && to > from)
            ranges.append({ from + discarded, to + discarded });
    }
    byteRows.setMarked(ranges);
}

LiveTextView::Shaped LiveTextView::shapeNote() const
{
    Shaped shaped;
    shaped.shown = noteText();
    shaped.start = shaped.end = -1;
    shaped.columns = { 0, int(shaped.shown.size()) };
    shaped.formats.append({ 0, int(shaped.shown.size()), noteFormat });
    return shaped;
}

LiveTextView::Shaped LiveTextView::shapeHistory(int line) const
{
    // An older line as the text's lines show, with no place in the model's text.
    const QString lineText = historyLine ? historyLine(line) : QString();
    Shaped shaped = shaper.shape(lineText, 0, int(lineText.size()), false, {}, QString(), -1);
    shaped.start = shaped.end = -1;
    return shaped;
}

LiveTextView::Shaped LiveTextView::shape(const QString &text, int line) const
{
    if (line < noteLines())
        return shapeNote();
    if (line < leadLines())
        return shapeHistory(line - noteLines());
    if (bytesMode)
        return byteRows.row(line - leadLines());
    const int start = qMin(index.lineStart(text, line - leadLines()), int(text.size()));
    const int typedHere = typed.isEmpty() ? -1 : relative(typedAt, text.size());
    return shaper.shape(text, start, index.lineEndAt(text, start), line == lineCount() - 1,
                        highlighted, typed, typedHere);
}

QString LiveTextView::lineText(int line) const
{
    if (line < 0 || line >= lineCount())
        return QString();
    return shape(currentText(), line).shown;
}

QVector<QTextLayout::FormatRange> LiveTextView::lineFormats(int line) const
{
    if (line < 0 || line >= lineCount())
        return {};
    return shape(currentText(), line).formats;
}

QStringList LiveTextView::lineRows(int line) const
{
    if (line < 0 || line >= lineCount())
        return {};
    const LineLayoutCache::Entry &entry = laidOut(currentText(), line);
    QStringList rows;
    for (int i = 0; i < entry.layout->lineCount(); ++i) {
        const QTextLine row = entry.layout->lineAt(i);
        rows.append(entry.shaped.shown.mid(row.textStart(), row.textLength()));
    }
    return rows;
}

QString LiveTextView::toPlainText() const
{
    const QString text = currentText();
    QString result;
    // The history is not copied whole: it may be gigabytes.
    bool first = true;
    for (int line = 0; line < lineCount(); ++line) {
        if (line >= noteLines() && line < leadLines())
            continue;
        if (!first)
            result += QLatin1Char('\n');
        first = false;
        result += shape(text, line).shown;
    }
    return result;
}

int LiveTextView::lineAt(const QPoint &point) const
{
    const QString text = currentText();
    int y = Margin + topOffset(text);
    int line = firstPaintedLine();
    for (; line < paintedLines() - 1; ++line) {
        y += laidOut(text, line).height;
        if (point.y() < y || y > viewport()->height())
            break;
    }
    return line;
}

qint64 LiveTextView::positionAt(const QPoint &point) const
{
    const QString text = currentText();
    int y = Margin + topOffset(text);
    const int lines = paintedLines();
    for (int line = firstPaintedLine(); line < lines; ++line) {
        const LineLayoutCache::Entry &entry = laidOut(text, line);
        const Shaped &shaped = entry.shaped;
        const QTextLayout &layout = *entry.layout;
        const int height = entry.height;
        if (point.y() < y + height || line == lines - 1 || y + height > viewport()->height()) {
            if (shaped.start < 0)
                return NotePosition;
            int column = shaped.shown.size();
            for (int i = 0; i < layout.lineCount(); ++i) {
                const QTextLine textLine = layout.lineAt(i);
                if (point.y() - y < textLine.y() + textLine.height()
                    || i == layout.lineCount() - 1) {
                    column = textLine.xToCursor(point.x() - Margin);
                    break;
                }
            }
            // The character whose place is nearest; a name is taken whole.
            const int count = shaped.end - shaped.start;
            int i = int(std::upper_bound(shaped.columns.begin(), shaped.columns.end(), column)
                        - shaped.columns.begin())
                    - 1;
            i = qBound(0, i, count);
            if (i < count && column - shaped.columns[i] > (shaped.columns[i + 1] - column))
                ++i;
            // The line's own end belongs to the line: a click past the text stops before it.
            if (line < lines - 1) {
                while (i > 0 && i == count)
                    --i;
                while (i > 0 && shaped.columns[i] == shaped.columns[count]
                       && shaped.columns[i - 1] == shaped.columns[count])
                    --i;
            }
            return absolute(shaped.start + i);
        }
        y += height;
    }
    return absolute(text.size());
}

LiveTextView::ShownPlace LiveTextView::shownPlace(qint64 position) const
{
    // The rows of bytes have no cursor of their own.
    if (bytesMode)
        return { firstVisibleLine(), 0 };
    if (position == NotePosition || indexStale)
        return { 0, 0 };
    const QString text = currentText();
    const int at = relative(position, text.size());
    const int line = index.lineAt(text, at) + leadLines();
    const Shaped shaped = shape(text, line);
    return { line, shaped.columns.at(qBound(0, at - shaped.start, shaped.end - shaped.start)) };
}

int LiveTextView::textOffsetAt(const ShownPlace &place) const
{
    if (bytesMode || indexStale || place.line < leadLines())
        return 0;
    const QString text = currentText();
    const Shaped shaped = shape(text, qMin(place.line, lineCount() - 1));
    const int count = shaped.end - shaped.start;
    const int i = int(std::upper_bound(shaped.columns.begin(), shaped.columns.end(), place.column)
                      - shaped.columns.begin())
            - 1;
    return shaped.start + qBound(0, i, count);
}

bool LiveTextView::hasSelection() const
{
    return selection.hasSelection();
}

bool LiveTextView::isEmpty() const
{
    return lineCount() <= 1 && lineText(0).isEmpty();
}

void LiveTextView::setSelection(int from, int to)
{
    selection.select(from, to);
    viewport()->update();
}

void LiveTextView::selectAll()
{
    selection.selectAll(currentText().size());
    viewport()->update();
}

QString LiveTextView::shownText(const QString &text, qint64 from, qint64 to) const
{
    QString result;
    if (from == NotePosition) {
        if (noteLines() > 0)
            result = noteText() + QLatin1Char('\n');
        from = absolute(0);
    }
    const int a = relative(from, text.size());
    const int b = relative(to, text.size());
    if (b <= a)
        return noteLines() > 0 ? result : QString();
    const int firstLine = index.lineAt(text, a);
    const int lastLine = index.lineAt(text, b);
    int start = index.lineStart(text, firstLine);
    bool ended = false; // the line before ended where the text has a line end
    for (int line = firstLine; line <= lastLine; ++line) {
        const int end = index.lineEndAt(text, start);
        const Shaped shaped = shape(text, line + leadLines());
        const int x = shaped.columns.at(qBound(0, a - start, end - start));
        const int y = shaped.columns.at(qBound(0, b - start, end - start));
        // A line the view broke because it grew long goes on without a line feed.
        if (line > firstLine && ended)
            result += QLatin1Char('\n');
        const QChar last = end > start ? text.at(end - 1) : QChar();
        ended = last == QLatin1Char('\n') || (last == QLatin1Char('\r') && notation != DisplayText);
        result += shaped.shown.midRef(x, y - x);
        start = end;
    }
    return result;
}

QString LiveTextView::selectedText() const
{
    if (!hasSelection())
        return QString();
    if (bytesMode)
        return toPlainText(); // only Select All selects in the bytes
    return shownText(currentText(), selection.selectionStart(), selection.selectionEnd());
}

void LiveTextView::copy()
{
    if (hasSelection())
        QApplication::clipboard()->setText(selectedText());
}

void LiveTextView::moveCursor(qint64 position, bool select)
{
    selection.moveCursor(position, select);
    viewport()->update();
}

void LiveTextView::ensureCursorVisible()
{
    const QString text = currentText();
    if (selection.cursor() == NotePosition)
        scrollToLine(0);
    else
        scrollToOffset(text, relative(selection.cursor(), text.size()));
}

void LiveTextView::scrollToOffset(const QString &text, int offset)
{
    const int line = index.lineAt(text, offset) + leadLines();
    if (!rowMode()) {
        scrollToLine(line);
        return;
    }
    // A wrapped line may be taller than the view: the row that holds the place comes in.
    const LineLayoutCache::Entry &entry = laidOut(text, line);
    const int column = entry.shaped.columns.at(
            qBound(0, offset - entry.shaped.start, int(entry.shaped.columns.size()) - 1));
    const int row =
            unitOfLine(line) + qMax(0, entry.layout->lineForTextPosition(column).lineNumber());
    QScrollBar *bar = verticalScrollBar();
    if (row < bar->value())
        bar->setValue(row);
    else if (row >= bar->value() + bar->pageStep())
        bar->setValue(row - bar->pageStep() + 1);
}

bool LiveTextView::commandKey(QKeyEvent *event)
{
    if (event == QKeySequence::Copy)
        copy();
    else if (event == QKeySequence::SelectAll)
        selectAll();
    else if (event->key() == Qt::Key_B && (event->modifiers() & Qt::ControlModifier))
        setShowBytes(!bytesMode);
    else
        return false;
    return true;
}

bool LiveTextView::bytesKey(QKeyEvent *event)
{
    // The rows scroll; there is no cursor to move among them.
    static const struct
    {
        int key;
        QAbstractSlider::SliderAction action;
    } actions[] = {
        { Qt::Key_Up, QAbstractSlider::SliderSingleStepSub },
        { Qt::Key_Down, QAbstractSlider::SliderSingleStepAdd },
        { Qt::Key_PageUp, QAbstractSlider::SliderPageStepSub },
        { Qt::Key_PageDown, QAbstractSlider::SliderPageStepAdd },
        { Qt::Key_Home, QAbstractSlider::SliderToMinimum },
    };
    if (event->key() == Qt::Key_End) {
        followEnd();
        return true;
    }
    for (const auto &entry : actions) {
        if (entry.key == event->key()) {
            verticalScrollBar()->triggerAction(entry.action);
            return true;
        }
    }
    return false;
}

// Where the cursor is, as the keys that move it need it.
struct LiveTextView::CursorPlace
{
    const QString &text;
    const TextLineIndex &index;
    int here; // the cursor's offset
    int line;
    int lineStart;
    int pageStep;
    bool control;

    int lines() const { return index.lineCount(); }
    // One past the line's last character that is not its line end.
    int endOfLine(int start, int target) const
    {
        int end = index.lineEndAt(text, start);
        while (target < lines() - 1 && end > start
               && (text.at(end - 1) == QLatin1Char('\n') || text.at(end - 1) == QLatin1Char('\r')))
            --end;
        return end;
    }
    // The same place in another line, as far as that line goes (not past its end).
    int onLine(int wanted) const
    {
        const int target = qBound(0, wanted, lines() - 1);
        const int start = index.lineStart(text, target);
        return qMin(start + (here - lineStart), endOfLine(start, target));
    }
};

int LiveTextView::cursorTarget(int key, const CursorPlace &at)
{
    using Move = int (*)(const CursorPlace &);
    static const struct
    {
        int key;
        Move move;
    } moves[] = {
        { Qt::Key_Left, [](const CursorPlace &p) { return qMax(0, p.here - 1); } },
        { Qt::Key_Right,
          [](const CursorPlace &p) { return qMin(int(p.text.size()), p.here + 1); } },
        { Qt::Key_Up, [](const CursorPlace &p) { return p.onLine(p.line - 1); } },
        { Qt::Key_Down, [](const CursorPlace &p) { return p.onLine(p.line + 1); } },
        { Qt::Key_PageUp, [](const CursorPlace &p) { return p.onLine(p.line - p.pageStep); } },
        { Qt::Key_PageDown, [](const CursorPlace &p) { return p.onLine(p.line + p.pageStep); } },
        { Qt::Key_Home, [](const CursorPlace &p) { return p.control ? 0 : p.lineStart; } },
        { Qt::Key_End,
          [](const CursorPlace &p) {
              return p.control ? int(p.text.size()) : p.endOfLine(p.lineStart, p.line);
          } },
    };
    for (const auto &entry : moves) {
        if (entry.key == key)
            return entry.move(at);
    }
    return -1;
}

// The older lines have no cursor: Up and Page Up from the text's first line scroll into them,
// and while they are on top the four keys scroll.
bool LiveTextView::historyKey(QKeyEvent *event, bool cursorOnFirstLine)
{
    if (shownHistory == 0 || event->modifiers() != Qt::NoModifier)
        return false;
    const bool up = event->key() == Qt::Key_Up || event->key() == Qt::Key_PageUp;
    const bool down = event->key() == Qt::Key_Down || event->key() == Qt::Key_PageDown;
    QScrollBar *bar = verticalScrollBar();
    const bool historyOnTop = bar->value() < unitOfLine(leadLines());
    if (!(up && (historyOnTop || cursorOnFirstLine)) && !(down && historyOnTop))
        return false;
    const bool page = event->key() == Qt::Key_PageUp || event->key() == Qt::Key_PageDown;
    following = false;
    bar->triggerAction(
            up ? (page ? QAbstractSlider::SliderPageStepSub : QAbstractSlider::SliderSingleStepSub)
               : (page ? QAbstractSlider::SliderPageStepAdd
                       : QAbstractSlider::SliderSingleStepAdd));
    event->accept();
    return true;
}

void LiveTextView::keyPressEvent(QKeyEvent *event)
{
    if (commandKey(event) || (bytesMode && bytesKey(event)))
        return;
    if (bytesMode) {
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    const QString text = currentText();
    const int here = relative(selection.cursor(), text.size());
    const int line = index.lineAt(text, here);
    if (historyKey(event, line == 0))
        return;
    const bool control = event->modifiers() & Qt::ControlModifier;
    const CursorPlace place{
        text,   index, here, line, index.lineStart(text, line), verticalScrollBar()->pageStep(),
        control
    };
    const int to = cursorTarget(event->key(), place);
    if (to >= 0) {
        moveCursor(absolute(to), event->modifiers() & Qt::ShiftModifier);
        if (event->key() == Qt::Key_End && control) {
            followEnd();
        } else {
            // The reader went back to the start: the end is no longer followed, also when it
            // was asked for a moment ago and not shown yet.
            if (event->key() == Qt::Key_Home && control)
                following = false;
            ensureCursorVisible();
            // The oldest line is the history's first.
            if (event->key() == Qt::Key_Home && control && shownHistory > 0)
                scrollToLine(0);
        }
        event->accept();
        return;
    }
    if (!readOnly && !event->text().isEmpty() && event->text().at(0).isPrint() && !control) {
        insertPlainText(event->text());
        event->accept();
        return;
    }
    QAbstractScrollArea::keyPressEvent(event);
}

void LiveTextView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || bytesMode) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    const qint64 position = positionAt(event->pos());
    moveCursor(position, event->modifiers() & Qt::ShiftModifier);
    selecting = true;
    dragPoint = event->pos();
}

void LiveTextView::mouseMoveEvent(QMouseEvent *event)
{
    if (!selecting || !(event->buttons() & Qt::LeftButton))
        return;
    dragPoint = event->pos();
    const int height = viewport()->height();
    moveCursor(positionAt(QPoint(event->pos().x(), qBound(0, event->pos().y(), height - 1))), true);
    if (event->pos().y() < 0 || event->pos().y() >= height) {
        if (!dragTimer.isActive())
            dragTimer.start();
    } else {
        dragTimer.stop();
    }
}

void LiveTextView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    selecting = false;
    dragTimer.stop();
    QClipboard *clipboard = QApplication::clipboard();
    if (hasSelection() && clipboard->supportsSelection())
        clipboard->setText(selectedText(), QClipboard::Selection);
}

void LiveTextView::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || bytesMode)
        return;
    // A word: the letters and digits around the place clicked.
    const QString text = currentText();
    const qint64 position = positionAt(event->pos());
    if (position == NotePosition)
        return;
    int from = relative(position, text.size());
    int to = from;
    while (from > 0 && text.at(from - 1).isLetterOrNumber())
        --from;
    while (to < text.size() && text.at(to).isLetterOrNumber())
        ++to;
    selection.select(from, to);
    viewport()->update();
}

void LiveTextView::focusInEvent(QFocusEvent *event)
{
    QAbstractScrollArea::focusInEvent(event);
    viewport()->update();
}

void LiveTextView::focusOutEvent(QFocusEvent *event)
{
    QAbstractScrollArea::focusOutEvent(event);
    viewport()->update();
}

QVector<QTextLayout::FormatRange> LiveTextView::selectionIn(const Shaped &shaped,
                                                            const QTextCharFormat &format) const
{
    if (!selection.hasSelection())
        return {};
    // The note and the rows of bytes are selected whole, by Select All only.
    if (bytesMode || shaped.start < 0) {
        if (selection.selectionStart() == NotePosition)
            return { { 0, int(shaped.shown.size()), format } };
        return {};
    }
    const QPair<int, int> selected = selection.selectedIn(shaped.start, shaped.end);
    const int a = shaped.columns.at(selected.first - shaped.start);
    const int b = shaped.columns.at(selected.second - shaped.start);
    if (b <= a)
        return {};
    return { { a, b - a, format } };
}

bool LiveTextView::paintPlaceholder(QPainter &painter, const QString &text)
{
    // So that an empty view is not taken for an empty text.
    if (!text.isEmpty() || noteLines() > 0 || placeholder.isEmpty())
        return false;
    painter.setPen(palette().color(QPalette::PlaceholderText));
    painter.setFont(shownFont());
    painter.drawText(viewport()->rect().adjusted(Margin, Margin, -Margin, -Margin),
                     Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, placeholder);
    return true;
}

void LiveTextView::paintEvent(QPaintEvent *)
{
    const QString text = currentText();
    if (indexStale)
        resetIndex(text);
    QPainter painter(viewport());
    if (paintPlaceholder(painter, text))
        return;
    const QPalette pal = palette();
    painter.setPen(pal.color(QPalette::Text));
    QTextCharFormat selectedFormat;
    selectedFormat.setBackground(pal.brush(QPalette::Highlight));
    selectedFormat.setForeground(pal.brush(QPalette::HighlightedText));
    const int height = viewport()->height();
    const int lines = paintedLines();
    int y = Margin + topOffset(text);
    // Only the lines on show, each laid out once for its width.
    for (int line = firstPaintedLine(); line < lines && y < height; ++line) {
        const LineLayoutCache::Entry &entry = laidOut(text, line);
        const Shaped &shaped = entry.shaped;
        entry.layout->draw(&painter, QPointF(Margin, y), selectionIn(shaped, selectedFormat));
        const bool cursorHere = shaped.start >= 0
                && selection.cursorIn(shaped.start, shaped.end, line == lineCount() - 1);
        if (hasFocus() && cursorHere)
            entry.layout->drawCursor(
                    &painter, QPointF(Margin, y),
                    shaped.columns.at(relative(selection.cursor(), text.size()) - shaped.start));
        y += entry.height;
    }
}
