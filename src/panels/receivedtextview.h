// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QPlainTextEdit>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTimer>
#include <QVector>

#include <deque>
#include <functional>

class WizardModel;
struct ModelChange;

// A live view of the model's decoded text that appends what arrives instead of rendering the
// whole text again: one text block per received line, so a layout costs one line; arrivals
// within one frame rendered together; the reader's place, scroll position and selection kept.
// With control names on, each control character shows as its gray name and given ranges of the
// text can be shown in bold blue.
class ReceivedTextView : public QPlainTextEdit
{
    Q_OBJECT
public:
    enum Notation { PlainText, ControlNames };

    // A stretch of the decoded text, by offset and length.
    struct Range
    {
        int start;
        int length;
        bool operator==(const Range &other) const
        {
            return start == other.start && length == other.length;
        }
    };

    ReceivedTextView(WizardModel *model, Notation notation, QWidget *parent);
    ~ReceivedTextView() override;

    // Where in the decoded text the bold blue ranges lie; asked at every rendering.
    void setHighlightSource(std::function<QVector<Range>()> source);
    // Renders again soon: the highlight or something else besides the text changed.
    void scheduleRender();
    // Renders now what is pending (also while hidden).
    void renderNow();
    // Renders what arrived while the view was not on show.
    void catchUp();
    // After the next rendering, scrolls so that this offset of the decoded text is in view.
    void revealTextPosition(int offset);

    // How many views have a rendering scheduled; the event loop is quiet when none has.
    static int pendingRenders();
    // The shortest time between two renderings of one view: arrivals closer than this are
    // rendered together.
    static constexpr int FrameMilliseconds = 20;

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void applyChange(const ModelChange &change);
    bool onShow() const;
    void setPending(bool value);
    void render();
    void renderAll(const QString &text);
    void removeFront(const QString &text, qint64 count);
    void truncate(qint64 to);
    void append(const QString &text);
    void updateNote();
    void applyHighlight(const QString &text);
    void restyle(QTextCursor &cursor, const QString &text, const Range &range, bool highlight);
    void appendLine(QString &out, const QString &text, int from, int to) const;
    void colourNames();
    void colourBlock(QTextCursor &cursor, int position, const QString &text, int from, int end);
    bool isHighlighted(int offset) const;
    // The user state of a block whose names of control characters are gray.
    static constexpr int ColouredBlock = 1;
    int documentPosition(const QString &text, qint64 offset) const;
    int blockIndex(qint64 offset) const;
    // How many characters of the document one character of the text takes.
    int shownLength(QChar c) const;

    WizardModel *model;
    Notation notation;
    std::function<QVector<Range>()> highlightSource;
    QTimer renderTimer;
    QTimer colourTimer;
    qint64 lastRender = -FrameMilliseconds;
    bool pending = false;
    bool hiddenPending = false;

    // What the document holds, in offsets counted since the last full rendering (the offset in
    // today's text is that minus `origin`, the count of characters dropped from the front).
    qint64 origin = 0;
    std::deque<qint64> blockStarts; // one per data block; the last is the still open line
    qint64 renderedEnd = 0;
    int noteBlocks = 0;
    qint64 notedBytes = 0;
    QVector<Range> highlighted; // in today's text at the last rendering
    bool highlightDirty = false; // part of a highlighted range was rendered again plain

    // What changed since the last rendering.
    bool resetPending = true;
    qint64 frontPending = 0;
    qint64 validEnd = 0; // today's offset up to which the document is still right

    bool editing = false; // the view itself is changing the document
    bool userEdited = false; // the user typed into the view; rendered anew next time
    bool following = true; // at the end: follow the newest data
    int revealPending = -1;

    QTextCharFormat plainFormat;
    QTextCharFormat grayFormat;
    QTextCharFormat blueFormat;
    QTextCharFormat noteFormat;
};

// A plain value: QVector may move it with memcpy.
Q_DECLARE_TYPEINFO(ReceivedTextView::Range, Q_PRIMITIVE_TYPE);
