// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "panels/textsearch.h"

#include <QTimer>
#include <QWidget>

#include <functional>

class CaptureSearch;
class QAbstractScrollArea;
class QLabel;
class QLineEdit;
class QToolButton;

// A small bar over the bottom of a text view that finds text in it: a string or a regular
// expression, typed in the notation of the rules ("<ESC>"), with or without case; next and
// previous wrap around; it tells how many matches there are and which one is shown. Opened with
// Ctrl+F in the view, closed with Escape. Typing is taken a moment after the last key, and the
// text is searched a slice at a time between the window's other work: the first match shows
// as soon as it is found, the count grows until the whole text is read.
class FindBar : public QWidget
{
    Q_OBJECT
public:
    // What the bar searches and how it shows a match.
    struct Target
    {
        std::function<QString()> text; // held only while searching
        std::function<QString(const QString &typed)> pattern;
        std::function<void(int start, int length)> show;
        // Characters dropped from the text's front so far; none when not given.
        std::function<qint64()> origin;
    };

    // How long after the last key the text is searched, and the longest one slice runs.
    static constexpr int TypingPauseMilliseconds = 40;
    static constexpr int SliceMilliseconds = 8;

    // Older lines before the text (those a capture file keeps): searched in the background at
    // the same time, their matches counted first and stepped through before the text's.
    struct History
    {
        CaptureSearch *search = nullptr;
        std::function<qint64()> endByte;
        std::function<void(qint64 line, int column, int length)> show;
    };

    static FindBar *attach(QAbstractScrollArea *view, const Target &target);
    void setHistory(const History &older);

    void open();
    void findNext();
    void findPrevious();
    // "2 of 7", "No matches", or why the expression is not one; while the text is still being
    // read, "2 of ≥ 7…".
    QString status() const;
    // Whether a search is waiting for typing to pause or still reading the text (or the older
    // lines).
    bool isSearching() const;
    QLineEdit *editor() const { return edit; }
    QToolButton *caseButton() const { return matchCase; }
    QToolButton *expressionButton() const { return expression; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    FindBar(QAbstractScrollArea *view, const Target &target);
    void buildWidgets();
    void addShortcuts();
    void find(bool forward, bool again);
    void searchTyped();
    void runSlice();
    void showProgress();
    // The first match found, once: in the text, or around its end in the older lines'.
    void showFirstChoice(qint64 older);
    // "3 of 17", "No matches" and the like.
    QString progressText(qint64 older, qint64 total, bool done) const;
    bool stepInHistory(bool forward);
    void showHistoryMatch(qint64 ordinal);
    qint64 historyTotal() const;
    qint64 origin() const { return target.origin ? target.origin() : 0; }
    void closeBar();
    void place();

    QAbstractScrollArea *view;
    Target target;
    QLineEdit *edit;
    QToolButton *matchCase;
    QToolButton *expression;
    QLabel *count;
    qint64 current = -1; // start of the match shown, counted as TextSearch counts
    int currentLength = 0;
    TextSearch search;
    bool choiceShown = false;
    History history;
    qint64 historyAt = -1; // the ordinal of the older lines' match shown, or -1
    qint64 searchedFrom = 0;
    bool searchedForward = true;
    QTimer typingPause;
    QTimer slices;
};
