// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QWidget>

#include <functional>

class QAbstractScrollArea;
class QLabel;
class QLineEdit;
class QToolButton;

// A small bar over the bottom of a text view that finds text in it: a string or a regular
// expression, typed in the notation of the rules ("<ESC>"), with or without case; next and
// previous wrap around; it tells how many matches there are and which one is shown. Opened with
// Ctrl+F in the view, closed with Escape.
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
    };

    static FindBar *attach(QAbstractScrollArea *view, const Target &target);

    void open();
    void findNext();
    void findPrevious();
    // "2 of 7", "No matches", or why the expression is not one.
    QString status() const;
    QLineEdit *editor() const { return edit; }
    QToolButton *caseButton() const { return matchCase; }
    QToolButton *expressionButton() const { return expression; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    FindBar(QAbstractScrollArea *view, const Target &target);
    void find(bool forward, bool again);
    void closeBar();
    void place();

    QAbstractScrollArea *view;
    Target target;
    QLineEdit *edit;
    QToolButton *matchCase;
    QToolButton *expression;
    QLabel *count;
    int current = -1; // start of the match shown
    int currentLength = 0;
};
