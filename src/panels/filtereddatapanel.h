// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "model/transactioncounts.h"
#include "model/transactiontext.h"
#include "widgets/bgwidget.h"

#include <QList>

class QLabel;
class QPushButton;
class QSize;
class LiveTextView;
class TransactionCursor;
class Wizard;

// One extracted transaction at a time, as the on-screen display will show it: Start text, body
// and End text with the filter rules applied, with a counter and arrows to step through them.
// A view over a TransactionCursor, which knows which one is on show.
class FilteredDataPanel : public BgWidget
{
    Q_OBJECT
public:
    // Over the wizard model's transactions, with a cursor of its own.
    FilteredDataPanel(Wizard *wizard, QWidget *parent);
    // Over the cursor's transactions; the cursor outlives the panel.
    FilteredDataPanel(TransactionCursor *cursor, QWidget *parent);

    // The model announced its list: the panel shows the model's transactions, which it is.
    void setTransactionList(const QList<TransactionText> &transactionList);
    void showTransaction(int index);
    void setTextViewFixedSize(const QSize &size);
    // Puts the focus on the transaction's text.
    void focusText();
    // The counter's text: "3/17", with how many come after the one on show when newer ones
    // arrived while it was on show, or "--/--".
    QString counterText() const;
    // True while the newest transaction is being taken up as it arrives (not by the user's
    // step), for receivers of currentIndexChanged.
    bool isFollowingNewest() const;

signals:
    void currentIndexChanged(int index);

private:
    enum { First = -1000000, Last = 1000000 };
    // Page Up, Page Down, Home and End step while the focus is in the area.
    void addStepKeys(QWidget *area);
    // One step back (-1) or on (1), or to the First or Last transaction.
    void stepBy(int step);
    // Shows what the cursor says.
    void render();
    void showTimes();
    void showCounts();

    TransactionCursor *cursor;
    quint64 renderedVersion = ~quint64(0); // of the cursor's text in the view
    QLabel *title;
    QLabel *counter;
    // How many transactions are complete, canceled, without Start, open or empty.
    QLabel *countsLabel;
    TransactionCounts shownCounts;
    bool countsShown = false;
    // When the shown transaction's first and last bytes arrived.
    QLabel *timesLabel;
    QPushButton *previousButton;
    QPushButton *nextButton;
    LiveTextView *textView;
};
