// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "panels/byterows.h"
#include "panels/shapedline.h"
#include "panels/textlineindex.h"
#include "panels/textlineshaper.h"
#include "panels/textselection.h"

#include <QAbstractScrollArea>
#include <QTextLayout>
#include <QTimer>
#include <QVector>

#include <functional>

class FindBar;
class ModelCore;
class QPainter;
struct ModelChange;

// A live view of the model's decoded text that holds no copy of it: a line index kept up to
// date from the model's changes, and only the lines on show laid out and painted. Arrivals
// within one frame are taken together; the reader's place and selection are kept as the text
// grows and loses its front. Control characters show as their gray names ("<ESC>"), C1 and
// invisible characters by their gray codes ("<U+0085>"); with control names on, so do tabs and
// line ends; without, a line's end ends the line and a tab spaces. Given ranges of the text show
// in bold blue; a gray note says when the oldest data were discarded. Made without a model, it
// shows a text of its own instead (setText()), with no bytes and no note.
class LiveTextView : public QAbstractScrollArea
{
    Q_OBJECT
public:
    // DisplayText: as the display shows it; only a line feed (with a carriage return before it)
    // ends a line, a carriage return alone shows by its name.
    enum Notation { PlainText, ControlNames, DisplayText };

    // A stretch of the decoded text, by offset and length.
    using Range = TextRange;

    LiveTextView(const ModelCore *model, Notation notation, QWidget *parent);
    LiveTextView(Notation notation, QWidget *parent);
    ~LiveTextView() override;

    // Without a model: the text shown, from its first line; the view holds no other copy.
    void setText(const QString &text);
    // Shown in gray while there is no text.
    void setPlaceholderText(const QString &text);
    QString placeholderText() const { return placeholder; }

    // Where in the decoded text the bold blue ranges lie; asked at every rendering.
    void setHighlightSource(std::function<QVector<Range>()> source);
    // Older lines shown above the model's text (those the model no longer keeps): how many and
    // each one's text, asked at every rendering, and whether they go back to the first byte
    // received (then nothing is missing, and the note that data were discarded is not shown).
    // They are read, not selected or searched here.
    void setHistorySource(std::function<int()> count, std::function<QString(int)> line,
                          std::function<bool()> fromStart = {});
    // Scrolls to a line of the history (a match found there).
    void showHistoryLine(qint64 line);
    // Renders again soon: the highlight or something else besides the text changed.
    void scheduleRender();
    // Renders now what is pending (also while hidden).
    void renderNow();
    // Renders what arrived while the view was not on show.
    void catchUp();
    // After the next rendering, scrolls so that this offset of the decoded text is in view.
    void revealTextPosition(int offset);
    // Shows the newest data and follows them from now on, wherever the reader was.
    void followEnd();
    // Whether the view is at the end, following the newest data.
    bool isFollowing() const { return following; }

    // Selects a stretch of the decoded text and scrolls it into view (a match found).
    void showMatch(int start, int length);
    // The find bar (Ctrl+F), over the bottom of the view.
    FindBar *findBar() const { return finder; }

    // Bytes instead of text: each row the offset (counted since the device was attached), the
    // hex of 16 received bytes and their decoded text, each character at its first byte (gray
    // dots for controls, and for bytes whose character is not known, ASCII); the highlighted
    // ranges marked.
    void setShowBytes(bool show);
    bool showsBytes() const { return bytesMode; }
    // Only the model's bytes can be shown.
    bool canShowBytes() const { return model != nullptr; }
    static constexpr int BytesPerRow = ByteRows::BytesPerRow;

    // Read-only views take no typing; in the others what is typed shows where the cursor is
    // until the next rendering brings back the received text.
    void setReadOnly(bool value);
    bool isReadOnly() const { return readOnly; }
    void insertPlainText(const QString &text);

    // What the view shows, line by line: the note (when shown) and the text's lines.
    int lineCount() const;
    QString lineText(int line) const;
    // The line's formats beyond the plain one: gray names, bold blue ranges, the note.
    QVector<QTextLayout::FormatRange> lineFormats(int line) const;
    // The line as wrapped at the view's width, row by row.
    QStringList lineRows(int line) const;
    // The whole of what the view shows, lines joined by line feeds.
    QString toPlainText() const;
    // The first line on show, and the line at a point of the viewport (below the last line, the
    // last).
    int firstVisibleLine() const;
    int lineAt(const QPoint &point) const;

    // A place in what the view shows: a line and a column of its lineText().
    struct ShownPlace
    {
        int line;
        int column;
    };
    // Where the cursor and the other end of the selection are shown.
    ShownPlace cursorPlace() const { return shownPlace(selection.cursor()); }
    ShownPlace anchorPlace() const { return shownPlace(selection.anchor()); }
    // The offset of the decoded text shown at a place (a name taken whole; the note: 0).
    int textOffsetAt(const ShownPlace &place) const;

    bool hasSelection() const;
    QString selectedText() const;
    bool isEmpty() const;
    // Selects from one offset of the decoded text to another (the cursor ends at `to`).
    void setSelection(int from, int to);
    void copy();
    void selectAll();

    // How many views have a rendering scheduled; the event loop is quiet when none has.
    static int pendingRenders();
    // The shortest time between two renderings of one view: arrivals closer than this are
    // rendered together.
    static constexpr int FrameMilliseconds = 20;
    // The space between the frame and the text, as text documents leave it.
    static constexpr int TextMargin = 4;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void changeEvent(QEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    using Shaped = ShapedLine;

    // The text shown: the model's decoded text, or the view's own.
    QString currentText() const;
    qint64 discardedBytes() const;
    qint64 byteOffset(int character) const;
    void applyChange(const ModelChange &change);
    bool onShow() const;
    void setPending(bool value);
    void render();
    // Takes the ranges shown in bold from their source, kept within the text.
    void takeHighlights(const QString &text);
    // Scrolls to the place revealTextPosition() asked for before the frame.
    void revealPendingPlace(const QString &text);
    void updateGeometry(int droppedLines);
    int noteLines() const { return noted > 0 && !(shownHistory > 0 && historyFromStart) ? 1 : 0; }
    // The lines before the model's text: the note, then the history.
    int leadLines() const { return noteLines() + shownHistory; }
    Shaped shapeHistory(int line) const;
    bool historyKey(QKeyEvent *event, bool cursorOnFirstLine);
    QString noteText() const;
    Shaped shape(const QString &text, int line) const;
    Shaped shapeNote() const;
    // The line shaped and laid out at the view's width, from the cache when it is there; good
    // until the next call.
    const LineLayoutCache::Entry &laidOut(const QString &text, int line) const;
    qint64 layoutKey(int line) const;
    void dropChangedLayouts(const ModelChange &change, const QString &text);
    // In bytes: the first byte (counted since the device was attached) whose row may differ.
    qint64 changedBytesFrom(const ModelChange &change) const;
    // The bytes received and the text's length at the last change taken.
    qint64 seenBytes = -1;
    int seenCharacters = 0;
    // The most bytes one character takes in any encoding offered.
    static constexpr qint64 MaxCharacterBytes = 4;
    // Views of a text's own wrap its lines at word boundaries only and scroll by rows: the
    // scroll bar counts rows there, lines everywhere else.
    bool rowMode() const { return notation == DisplayText && !bytesMode && wrapsWords; }
    void countRows(const QString &text);
    int unitOfLine(int line) const;
    int lastRowsStart(const QString &text) const;
    // The lines painted: those known when the scroll range was last set, however many came since.
    // Lines the memory cap dropped from the front since then moved the last frame's lines up:
    // painted by their old numbers, the view would show lines far below, or none at all.
    int paintedLines() const { return qMin(lineCount(), frameLines - frameDrop()); }
    int frameDrop() const { return bytesMode ? int(firstRow() - shownFirstRow) : droppedLines; }
    // The last frame's first line on show, as the lines are numbered now.
    int firstPaintedLine() const;
    int lastPageStart(const QString &text) const;
    int topOffset(const QString &text) const;
    int visibleWidth() const;
    QFont shownFont() const;
    static QFont fixedFontOf(const QFont &base);
    mutable QFont fixedFor;
    mutable QFont fixedFont;
    mutable bool fixedKnown = false;
    // Positions counted since the text began, so that they stay put when the front goes.
    qint64 absolute(int offset) const { return selection.absolute(offset); }
    int relative(qint64 position, int size) const { return selection.relative(position, size); }
    // The text is indexed anew; nothing of the old one is kept.
    void resetIndex(const QString &text);
    qint64 positionAt(const QPoint &point) const;
    // Key handling: the commands, the rows' scrolling, and the cursor's moves as a table.
    bool commandKey(QKeyEvent *event);
    bool bytesKey(QKeyEvent *event);
    struct CursorPlace;
    static int cursorTarget(int key, const CursorPlace &at);
    void moveCursor(qint64 position, bool select);
    QVector<QTextLayout::FormatRange> selectionIn(const Shaped &shaped,
                                                  const QTextCharFormat &format) const;
    bool paintPlaceholder(QPainter &painter, const QString &text);
    void dragOn();
    void ensureCursorVisible();
    void scrollToLine(int line);
    void scrollToOffset(const QString &text, int offset);
    QString shownText(const QString &text, qint64 from, qint64 to) const;
    ShownPlace shownPlace(qint64 position) const;

    const ModelCore *model;
    Notation notation;
    TextLineIndex index;
    TextLineShaper shaper;
    // Own text wrapped between words (see setText), up to this many characters, none of its
    // lines longer than WrappedLineLimit.
    static constexpr int WordWrapLimit = 64 * 1024;
    static constexpr int WrappedLineLimit = 4096;
    bool wrapsWords = false;
    std::function<QVector<Range>()> highlightSource;
    std::function<int()> historyCount;
    std::function<QString(int)> historyLine;
    std::function<bool()> historyReachesStart;
    int shownHistory = 0; // history lines as of the last rendering
    bool historyFromStart = false;
    QVector<Range> highlighted; // in today's text at the last rendering
    QTimer renderTimer;
    QTimer dragTimer;
    qint64 lastRender = -FrameMilliseconds;
    bool pending = false;
    bool hiddenPending = false;
    bool indexStale = true; // the whole text is to be indexed again
    int droppedLines = 0; // lines dropped from the front since the last rendering
    qint64 noted = 0; // the discarded bytes the note tells of
    bool readOnly = false;
    bool following = true;
    bool adjusting = false; // the view itself moves the scroll bar
    int revealPending = -1;
    QString typed;
    qint64 typedAt = 0;
    QString ownText;
    QString placeholder;
    bool bytesMode = false;
    FindBar *finder = nullptr;
    qint64 shownFirstRow = 0; // in bytes mode: the first row at the last rendering
    ByteRows byteRows;
    qint64 firstRow() const { return byteRows.firstRow(); }
    void markBytes();

    // The cursor and the selection; it drops the front of the text as the index does.
    static constexpr qint64 NotePosition = TextSelection::NotePosition;
    TextSelection selection;
    bool selecting = false;
    QPoint dragPoint;

    mutable LineLayoutCache layouts;
    QVector<int> rowStarts; // in row mode: the first row of each line, and the rows in all
    int frameLines = 0;

    QTextCharFormat grayFormat;
    QTextCharFormat blueFormat;
    QTextCharFormat noteFormat;
};
