// SPDX-License-Identifier: Apache-2.0
#include "panels/livetextview.h"

#include "model/modelchange.h"
#include "model/notation.h"
#include "panels/findbar.h"
#include "wizard/wizardmodel.h"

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

LiveTextView::LiveTextView(WizardModel *model, Notation notation, QWidget *parent)
    : QAbstractScrollArea(parent), model(model), notation(notation), index(notation != DisplayText)
{
    grayFormat.setForeground(QColor(QStringLiteral("gray")));
    blueFormat.setForeground(QColor(Qt::blue));
    blueFormat.setFontWeight(QFont::Bold);
    noteFormat.setForeground(QColor(QStringLiteral("gray")));
    noteFormat.setFontItalic(true);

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
    connect(&dragTimer, &QTimer::timeout, this, [this] {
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
    });

    // The reader's place: at the end the view follows the newest data; anywhere else it stays.
    QScrollBar *bar = verticalScrollBar();
    connect(bar, &QScrollBar::valueChanged, this, [this, bar](int value) {
        if (!adjusting)
            following = value >= bar->maximum();
    });
    if (model)
        connect(model, &WizardModel::changed, this, &LiveTextView::applyChange);

    finder = FindBar::attach(this,
                             { [this] { return currentText(); },
                               [](const QString &typed) { return fromNotation(typed); },
                               [this](int start, int length) { showMatch(start, length); } });

    // The open find bar takes the bottom of the view: the text above it stays readable.
    finder->installEventFilter(this);

    hiddenPending = true;
    scheduleRender();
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

void LiveTextView::setText(const QString &text)
{
    if (model)
        return;
    ownText = text;
    index.reset(ownText);
    indexStale = false;
    droppedLines = 0;
    anchor = cursor = absolute(0);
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
    startsFrom = startsTo = -1; // the bytes moved
    if (change.textReset) {
        // Indexed now, also while hidden: the page change that shows the view then costs only
        // the lines on show.
        const QString text = currentText();
        index.reset(text);
        indexStale = false;
        droppedLines = 0;
        anchor = cursor = absolute(0);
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
        droppedLines += int(index.lineShift() - linesBefore);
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
    scheduleRender();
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
        scrollToLine(int((byte + discardedBytes()) / BytesPerRow - firstRow()) + noteLines());
    } else {
        setSelection(start, start + length);
        scrollToLine(index.lineAt(text, start) + noteLines());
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
        typedAt = cursor == NotePosition ? absolute(0) : cursor;
    typed += text;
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
    startsFrom = startsTo = -1;
    const QString text = currentText();
    if (indexStale) {
        index.reset(text);
        indexStale = false;
        droppedLines = 0;
        anchor = cursor = absolute(0);
    }
    typed.clear();

    highlighted.clear();
    if (highlightSource) {
        const QVector<Range> source = highlightSource();
        for (const Range &range : source) {
            const int start = qBound(0, range.start, text.size());
            const int end = qBound(start, range.start + range.length, text.size());
            if (end > start)
                highlighted.append({ start, end - start });
        }
    }

    if (bytesMode) {
        droppedLines = int(firstRow() - shownFirstRow);
        shownFirstRow = firstRow();
    }
    const int notesBefore = noteLines();
    noted = discardedBytes();
    // Lines dropped from the front moved the reader's place up; a new note moved it down.
    updateGeometry(droppedLines - (noteLines() - notesBefore));
    droppedLines = 0;

    if (revealPending >= 0) {
        const qint64 byte = byteOffset(qMin(revealPending, text.size()));
        const int line = bytesMode
                ? int((byte + discardedBytes()) / BytesPerRow - firstRow()) + noteLines()
                : index.lineAt(text, qMin(revealPending, text.size())) + noteLines();
        revealPending = -1;
        scrollToLine(line);
        following = verticalScrollBar()->value() >= verticalScrollBar()->maximum();
    }
    viewport()->update();
    lastRender = now();
}

void LiveTextView::updateGeometry(int dropped)
{
    const QString text = currentText();
    QScrollBar *bar = verticalScrollBar();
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
    // The bytes line up in columns: a fixed font of the text's size.
    QFont fixed(QStringLiteral("monospace"));
    fixed.setStyleHint(QFont::TypeWriter);
    if (!QFontInfo(fixed).fixedPitch())
        fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    if (font().pixelSize() > 0)
        fixed.setPixelSize(font().pixelSize());
    else
        fixed.setPointSizeF(font().pointSizeF());
    return fixed;
}

int LiveTextView::visibleWidth() const
{
    return qMax(1, viewport()->width() - 2 * Margin);
}

void LiveTextView::layOut(QTextLayout &layout, const Shaped &shaped) const
{
    layout.setText(shaped.shown);
    layout.setFont(shownFont());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.setFormats(shaped.formats);
    layout.setCacheEnabled(true);
    layout.beginLayout();
    qreal y = 0;
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(visibleWidth());
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout.endLayout();
}

int LiveTextView::lineHeight(const QString &text, int line) const
{
    QTextLayout layout;
    layOut(layout, shape(text, line));
    return qMax(1, qCeil(layout.boundingRect().height()));
}

int LiveTextView::lastPageStart(const QString &text) const
{
    // The last line at the bottom: the first line of the last page is as far as one scrolls.
    const int room = viewport()->height() - 2 * Margin;
    int used = 0;
    int line = lineCount() - 1;
    for (; line > 0; --line) {
        used += lineHeight(text, line);
        if (used > room)
            return line + 1 <= lineCount() - 1 ? line + 1 : line;
    }
    return 0;
}

int LiveTextView::topOffset(const QString &text) const
{
    // At the end, lines taller together than the view (a long line wrapped many times) show
    // their bottom, where the newest data are.
    const QScrollBar *bar = verticalScrollBar();
    if (bar->value() < bar->maximum())
        return 0;
    const int room = viewport()->height() - 2 * Margin;
    int used = 0;
    for (int line = bar->value(); line < lineCount(); ++line)
        used += lineHeight(text, line);
    return used > room ? room - used : 0;
}

int LiveTextView::firstVisibleLine() const
{
    return verticalScrollBar()->value();
}

void LiveTextView::scrollToLine(int line)
{
    const QString text = currentText();
    const int top = firstVisibleLine();
    const int room = viewport()->height() - 2 * Margin;
    int used = 0;
    bool shown = false;
    for (int l = top; l < lineCount() && line >= top; ++l) {
        used += lineHeight(text, l);
        if (used > room)
            break;
        if (l == line) {
            shown = true;
            break;
        }
    }
    if (shown)
        return;
    QScrollBar *bar = verticalScrollBar();
    if (line < top) {
        bar->setValue(line);
        return;
    }
    // Below: the line comes in at the bottom when moving by lines, at the top when jumping.
    used = 0;
    int first = line;
    for (; first >= 0; --first) {
        used += lineHeight(text, first);
        if (used > room)
            break;
    }
    const int bottomAligned = qMin(line, first + 1);
    bar->setValue(line - top > bar->pageStep() ? line : bottomAligned);
}

QString LiveTextView::noteText() const
{
    return tr("Earlier data were discarded: the oldest %1 bytes received are no longer kept.")
            .arg(QLocale::c().toString(noted));
}

int LiveTextView::lineCount() const
{
    return noteLines() + (bytesMode ? rowCount() : index.lineCount());
}

qint64 LiveTextView::firstRow() const
{
    return discardedBytes() / BytesPerRow;
}

int LiveTextView::rowCount() const
{
    const qint64 discarded = discardedBytes();
    const qint64 end = discarded + model->data().size();
    return int(qMax<qint64>(1, (end + BytesPerRow - 1) / BytesPerRow - firstRow()));
}

void LiveTextView::setShowBytes(bool show)
{
    if (show == bytesMode || (show && !model))
        return;
    bytesMode = show;
    anchor = cursor = absolute(0);
    typed.clear();
    shownFirstRow = firstRow();
    following = true;
    if (!indexStale)
        updateGeometry(0);
    scheduleRender();
}

LiveTextView::Shaped LiveTextView::shapeRow(int row) const
{
    // One row: "0000A3F0  1B 40 53 ...  .@S..." with the highlighted bytes in bold blue.
    Shaped shaped;
    const QByteArray bytes = model->data();
    const qint64 discarded = discardedBytes();
    const qint64 rowStart = (firstRow() + row) * BytesPerRow;
    shaped.start = shaped.end = -1;
    QString hex = QStringLiteral("%1  ").arg(rowStart, 8, 16, QLatin1Char('0')).toUpper();
    QString ascii;
    const int offsetWidth = hex.size();
    QVector<QPair<int, int>> marked; // byte index in the row, for bold blue
    QVector<QPair<qint64, qint64>> ranges; // byte ranges of the highlight
    for (const Range &range : qAsConst(highlighted)) {
        const qint64 from = byteOffset(range.start);
        const qint64 to = byteOffset(range.start + range.length);
        if (from >= 0 && to > from)
            ranges.append({ from + discarded, to + discarded });
    }
    // The row's characters, each shown at its first byte; a byte inside a character shows
    // nothing.
    const qint64 keptStart = rowStart - discarded;
    if (keptStart < startsFrom || keptStart + BytesPerRow > startsTo) {
        constexpr qint64 Span = qint64(64) * BytesPerRow;
        startsFrom = qMax<qint64>(0, keptStart - Span / 2);
        startsTo = qMin<qint64>(bytes.size(), startsFrom + Span);
        starts = model->characterStarts(startsFrom, startsTo, &startsKnownTo);
    }
    const QString text = currentText();
    auto start = std::lower_bound(starts.cbegin(), starts.cend(), qMakePair(keptStart, -1));
    QVector<QPair<int, int>> cells(BytesPerRow); // each byte's cell in `ascii`: start, length
    for (int i = 0; i < BytesPerRow; ++i) {
        if (i == BytesPerRow / 2)
            hex += QLatin1Char(' ');
        const qint64 at = rowStart + i - discarded;
        if (at < 0 || at >= bytes.size()) {
            hex += QStringLiteral("   ");
            ascii += QLatin1Char(' ');
            continue;
        }
        const uchar b = uchar(bytes.at(int(at)));
        hex += QStringLiteral("%1 ").arg(b, 2, 16, QLatin1Char('0'));
        const int cell = ascii.size();
        while (start != starts.cend() && start->first < at)
            ++start;
        if (start != starts.cend() && start->first == at && start->second < text.size()) {
            const QChar c = text.at(start->second);
            const bool pair = c.isHighSurrogate() && start->second + 1 < text.size();
            if (!visibleName(c).isEmpty() || c.unicode() < 32)
                ascii += QLatin1Char('.');
            else if (pair)
                ascii += text.midRef(start->second, 2);
            else
                ascii += displayCharacter(c);
        } else if (at >= startsKnownTo || at < startsFrom) {
            ascii += b >= 32 && b < 127 ? QChar(QLatin1Char(char(b))) : QChar(QLatin1Char('.'));
        }
        cells[i] = { cell, int(ascii.size()) - cell };
        for (const auto &range : qAsConst(ranges)) {
            if (rowStart + i >= range.first && rowStart + i < range.second)
                marked.append({ i, hex.size() - 3 });
        }
    }
    shaped.shown = hex.toUpper() + QLatin1Char(' ') + ascii;
    QTextLayout::FormatRange offset;
    offset.start = 0;
    offset.length = offsetWidth - 2;
    offset.format = grayFormat;
    shaped.formats.append(offset);
    const int asciiStart = hex.size() + 1;
    for (const auto &mark : qAsConst(marked)) {
        shaped.formats.append({ mark.second, 2, blueFormat });
        if (cells[mark.first].second > 0)
            shaped.formats.append(
                    { asciiStart + cells[mark.first].first, cells[mark.first].second, blueFormat });
    }
    shaped.columns = { 0, int(shaped.shown.size()) };
    return shaped;
}

LiveTextView::Shaped LiveTextView::shape(const QString &text, int line) const
{
    Shaped shaped;
    if (line < noteLines()) {
        shaped.shown = noteText();
        shaped.start = shaped.end = -1;
        shaped.columns = { 0, int(shaped.shown.size()) };
        QTextLayout::FormatRange range;
        range.start = 0;
        range.length = shaped.shown.size();
        range.format = noteFormat;
        shaped.formats.append(range);
        return shaped;
    }
    if (bytesMode)
        return shapeRow(line - noteLines());
    const int start = qMin(index.lineStart(text, line - noteLines()), int(text.size()));
    const int end = index.lineEndAt(text, start);
    shaped.start = start;
    shaped.end = end;
    const QChar *data = text.constData();
    int shownEnd = end;
    if (notation == PlainText) {
        // The line's own end is where the line ends; it is not shown as a character.
        if (shownEnd > start && data[shownEnd - 1] == QLatin1Char('\n'))
            --shownEnd;
        if (shownEnd > start && data[shownEnd - 1] == QLatin1Char('\r'))
            --shownEnd;
    } else if (notation == DisplayText && shownEnd > start
               && data[shownEnd - 1] == QLatin1Char('\n')) {
        // Only a line feed ends a line there, with a carriage return before it.
        --shownEnd;
        if (shownEnd > start && data[shownEnd - 1] == QLatin1Char('\r'))
            --shownEnd;
    }
    const bool last = line == lineCount() - 1;
    const qint64 typedHere = typed.isEmpty() ? -1 : typedAt - index.characterShift();
    shaped.shown.reserve(end - start + 8);
    shaped.columns.reserve(end - start + 1);
    int grayStart = -1;
    const auto closeGray = [&] {
        if (grayStart >= 0 && shaped.shown.size() > grayStart) {
            QTextLayout::FormatRange range;
            range.start = grayStart;
            range.length = shaped.shown.size() - grayStart;
            range.format = grayFormat;
            shaped.formats.append(range);
        }
        grayStart = -1;
    };
    for (int i = start; i < end; ++i) {
        if (i == typedHere) {
            closeGray();
            shaped.shown += typed;
        }
        shaped.columns.append(shaped.shown.size());
        if (i >= shownEnd)
            continue;
        const QChar c = data[i];
        // A tab in plain text spaces the text as it does on paper; every other character that
        // would show as nothing or as an empty box shows by its gray name.
        const QString name =
                notation != ControlNames && c == QLatin1Char('\t') ? QString() : visibleName(c);
        if (!name.isEmpty()) {
            if (grayStart < 0)
                grayStart = shaped.shown.size();
            shaped.shown += name;
        } else {
            closeGray();
            shaped.shown += displayCharacter(c);
        }
    }
    closeGray();
    if (last && typedHere == end)
        shaped.shown += typed;
    shaped.columns.append(shaped.shown.size());

    // Bold blue over gray: the names inside a range take its look.
    for (const Range &range : qAsConst(highlighted)) {
        const int from = qMax(range.start, start);
        const int to = qMin(range.start + range.length, end);
        if (to <= from)
            continue;
        const int a = shaped.columns.at(from - start);
        const int b = shaped.columns.at(to - start);
        QVector<QTextLayout::FormatRange> kept;
        for (const QTextLayout::FormatRange &gray : qAsConst(shaped.formats)) {
            const int gEnd = gray.start + gray.length;
            if (gEnd <= a || gray.start >= b) {
                kept.append(gray);
                continue;
            }
            if (gray.start < a)
                kept.append({ gray.start, a - gray.start, gray.format });
            if (gEnd > b)
                kept.append({ b, gEnd - b, gray.format });
        }
        shaped.formats = kept;
        if (b > a)
            shaped.formats.append({ a, b - a, blueFormat });
    }
    std::sort(shaped.formats.begin(), shaped.formats.end(),
              [](const QTextLayout::FormatRange &x, const QTextLayout::FormatRange &y) {
                  return x.start < y.start;
              });
    return shaped;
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

QString LiveTextView::toPlainText() const
{
    const QString text = currentText();
    QString result;
    for (int line = 0; line < lineCount(); ++line) {
        if (line > 0)
            result += QLatin1Char('\n');
        result += shape(text, line).shown;
    }
    return result;
}

int LiveTextView::lineAt(const QPoint &point) const
{
    const QString text = currentText();
    int y = Margin + topOffset(text);
    int line = firstVisibleLine();
    for (; line < lineCount() - 1; ++line) {
        y += lineHeight(text, line);
        if (point.y() < y || y > viewport()->height())
            break;
    }
    return line;
}

int LiveTextView::relative(qint64 position, int size) const
{
    return int(qBound<qint64>(0, position - index.characterShift(), size));
}

qint64 LiveTextView::positionAt(const QPoint &point) const
{
    const QString text = currentText();
    int y = Margin + topOffset(text);
    const int lines = lineCount();
    for (int line = firstVisibleLine(); line < lines; ++line) {
        const Shaped shaped = shape(text, line);
        QTextLayout layout;
        layOut(layout, shaped);
        const int height = qCeil(layout.boundingRect().height());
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
    const int line = index.lineAt(text, at) + noteLines();
    const Shaped shaped = shape(text, line);
    return { line, shaped.columns.at(qBound(0, at - shaped.start, shaped.end - shaped.start)) };
}

int LiveTextView::textOffsetAt(const ShownPlace &place) const
{
    if (bytesMode || indexStale || place.line < noteLines())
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
    return anchor != cursor;
}

bool LiveTextView::isEmpty() const
{
    return lineCount() <= 1 && lineText(0).isEmpty();
}

void LiveTextView::setSelection(int from, int to)
{
    anchor = absolute(from);
    cursor = absolute(to);
    viewport()->update();
}

void LiveTextView::selectAll()
{
    anchor = NotePosition;
    cursor = absolute(currentText().size());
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
        const Shaped shaped = shape(text, line + noteLines());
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
    return shownText(currentText(), qMin(anchor, cursor), qMax(anchor, cursor));
}

void LiveTextView::copy()
{
    if (hasSelection())
        QApplication::clipboard()->setText(selectedText());
}

void LiveTextView::moveCursor(qint64 position, bool select)
{
    cursor = position;
    if (!select)
        anchor = position;
    viewport()->update();
}

void LiveTextView::ensureCursorVisible()
{
    const QString text = currentText();
    const int line = cursor == NotePosition
            ? 0
            : index.lineAt(text, relative(cursor, text.size())) + noteLines();
    scrollToLine(line);
}

void LiveTextView::keyPressEvent(QKeyEvent *event)
{
    if (event == QKeySequence::Copy) {
        copy();
        return;
    }
    if (event == QKeySequence::SelectAll) {
        selectAll();
        return;
    }
    if (event->key() == Qt::Key_B && (event->modifiers() & Qt::ControlModifier)) {
        setShowBytes(!bytesMode);
        return;
    }
    if (bytesMode) {
        // The rows scroll; there is no cursor to move among them.
        QScrollBar *bar = verticalScrollBar();
        switch (event->key()) {
        case Qt::Key_Up:
            bar->triggerAction(QAbstractSlider::SliderSingleStepSub);
            return;
        case Qt::Key_Down:
            bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
            return;
        case Qt::Key_PageUp:
            bar->triggerAction(QAbstractSlider::SliderPageStepSub);
            return;
        case Qt::Key_PageDown:
            bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
            return;
        case Qt::Key_Home:
            bar->triggerAction(QAbstractSlider::SliderToMinimum);
            return;
        case Qt::Key_End:
            followEnd();
            return;
        default:
            QAbstractScrollArea::keyPressEvent(event);
            return;
        }
    }
    const QString text = currentText();
    const int size = text.size();
    const int here = cursor == NotePosition ? 0 : relative(cursor, size);
    const int line = index.lineAt(text, here);
    const int lineStart = index.lineStart(text, line);
    const bool select = event->modifiers() & Qt::ShiftModifier;
    const bool control = event->modifiers() & Qt::ControlModifier;
    const int lines = index.lineCount();
    const auto onLine = [&](int wanted) {
        // The same place in another line, as far as that line goes (not past its end).
        const int target = qBound(0, wanted, lines - 1);
        const int start = index.lineStart(text, target);
        int end = index.lineEndAt(text, start);
        if (target < lines - 1) {
            while (end > start
                   && (text.at(end - 1) == QLatin1Char('\n')
                       || text.at(end - 1) == QLatin1Char('\r')))
                --end;
        }
        return qMin(start + (here - lineStart), end);
    };
    int to = -1;
    switch (event->key()) {
    case Qt::Key_Left:
        to = qMax(0, here - 1);
        break;
    case Qt::Key_Right:
        to = qMin(size, here + 1);
        break;
    case Qt::Key_Up:
        to = onLine(line - 1);
        break;
    case Qt::Key_Down:
        to = onLine(line + 1);
        break;
    case Qt::Key_PageUp:
        to = onLine(line - verticalScrollBar()->pageStep());
        break;
    case Qt::Key_PageDown:
        to = onLine(line + verticalScrollBar()->pageStep());
        break;
    case Qt::Key_Home:
        to = control ? 0 : lineStart;
        break;
    case Qt::Key_End:
        if (control) {
            to = size;
        } else {
            to = index.lineEndAt(text, lineStart);
            while (line < lines - 1 && to > lineStart
                   && (text.at(to - 1) == QLatin1Char('\n')
                       || text.at(to - 1) == QLatin1Char('\r')))
                --to;
        }
        break;
    default:
        break;
    }
    if (to >= 0) {
        moveCursor(absolute(to), select);
        if (event->key() == Qt::Key_End && control)
            followEnd();
        else
            ensureCursorVisible();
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
    anchor = absolute(from);
    cursor = absolute(to);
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

void LiveTextView::paintEvent(QPaintEvent *)
{
    const QString text = currentText();
    if (indexStale) {
        index.reset(text);
        indexStale = false;
    }
    QPainter painter(viewport());
    const QPalette pal = palette();
    if (text.isEmpty() && noteLines() == 0 && !placeholder.isEmpty()) {
        // So that an empty view is not taken for an empty text.
        painter.setPen(pal.color(QPalette::PlaceholderText));
        painter.setFont(shownFont());
        painter.drawText(viewport()->rect().adjusted(Margin, Margin, -Margin, -Margin),
                         Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, placeholder);
        return;
    }
    painter.setPen(pal.color(QPalette::Text));
    const qint64 selFrom = qMin(anchor, cursor);
    const qint64 selTo = qMax(anchor, cursor);
    QTextCharFormat selectedFormat;
    selectedFormat.setBackground(pal.brush(QPalette::Highlight));
    selectedFormat.setForeground(pal.brush(QPalette::HighlightedText));
    const int height = viewport()->height();
    const int lines = lineCount();
    int y = Margin + topOffset(text);
    for (int line = firstVisibleLine(); line < lines && y < height; ++line) {
        const Shaped shaped = shape(text, line);
        QTextLayout layout;
        layOut(layout, shaped);
        QVector<QTextLayout::FormatRange> selections;
        const qint64 lineFrom = shaped.start < 0 ? NotePosition : absolute(shaped.start);
        const qint64 lineTo = shaped.start < 0 ? NotePosition : absolute(shaped.end);
        if (selFrom != selTo) {
            if (bytesMode || shaped.start < 0) {
                if (selFrom == NotePosition)
                    selections.append({ 0, int(shaped.shown.size()), selectedFormat });
            } else if (selFrom < lineTo && selTo > lineFrom) {
                const int count = shaped.end - shaped.start;
                const int a = shaped.columns.at(int(qBound<qint64>(0, selFrom - lineFrom, count)));
                const int b = shaped.columns.at(int(qBound<qint64>(0, selTo - lineFrom, count)));
                if (b > a)
                    selections.append({ a, b - a, selectedFormat });
            }
        }
        layout.draw(&painter, QPointF(Margin, y), selections);
        const bool cursorHere = shaped.start >= 0 && cursor >= lineFrom
                && (cursor < lineTo || (line == lines - 1 && cursor == lineTo));
        if (hasFocus() && cursorHere) {
            const int column = shaped.columns.at(int(cursor - lineFrom));
            layout.drawCursor(&painter, QPointF(Margin, y), column);
        }
        y += qCeil(layout.boundingRect().height());
    }
}
