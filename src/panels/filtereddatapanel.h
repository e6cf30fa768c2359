// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "model/filterrule.h"
#include "model/ruleentry.h"
#include "model/transactionmarker.h"
#include "model/transactiontext.h"
#include "widgets/bgwidget.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVector>

class QLabel;
class QPushButton;
class QSize;
class LiveTextView;
class Wizard;
class WizardModel;

// One extracted transaction at a time, as the on-screen display will show it: Start text, body
// and End text with the filter rules applied, with a counter and arrows to step through them.
class FilteredDataPanel : public BgWidget
{
    Q_OBJECT
public:
    FilteredDataPanel(Wizard *wizard, QWidget *parent);

    void setTransactionList(const QList<TransactionText> &transactionList);
    void showTransaction(int index);
    void setTextViewFixedSize(const QSize &size);
    // Puts the focus on the transaction's text.
    void focusText();
    // The counter's text: "3/17", with the number of newer transactions that arrived while an
    // older one is on show, or "--/--".
    QString counterText() const;
    // True while the newest transaction is being taken up as it arrives (not by the user's
    // step), for receivers of currentIndexChanged.
    bool isFollowingNewest() const { return followingNewest; }

signals:
    void currentIndexChanged(int index);

private:
    enum { First = -1000000, Last = 1000000 };
    QList<TransactionText> currentList() const;
    void showText(const QString &text);
    // Page Up, Page Down, Home and End step while the focus is in the area.
    void addStepKeys(QWidget *area);
    // One step back (-1) or on (1), or to the First or Last transaction.
    void stepBy(int step);
    void updateCounts(const QList<TransactionText> &transactionList);

    int currentIndex = 0;
    // A list given from elsewhere than the model; the model's own list is read from the model
    // when needed, since holding a second reference to it would make the model copy the whole
    // list on its next change.
    QList<TransactionText> transactions;
    bool listIsModels = false;
    int total = 0;
    // Transactions that arrived after the one on show while it was not the last.
    int newerCount = 0;
    bool followingNewest = false;
    // The rule set and encoding of the list shown: a list cut with others is not an arrival.
    bool followStarted = false;
    FilterRule followedRule;
    QByteArray followedEncoding;
    // What the view shows: the transaction and the rules it was rendered with.
    int renderedIndex = -1;
    int firstChanged = 0; // of the model's list, from its last change record
    QList<RuleEntry> renderedRules;
    QString renderedText;
    // Where the transaction on show begins in the model's text, and the bytes the cap had
    // dropped when the list came, to follow that transaction when the cap drops more.
    int shownPosition = -1;
    qint64 seenDiscarded = 0;
    // What the model's last change record said about the text's front.
    bool textReset = true;
    int removedFront = 0;
    WizardModel *model; // all the panel needs of the wizard
    QLabel *title;
    QLabel *counter;
    // How many transactions are complete, canceled, without Start, open or empty; the kinds of
    // the transactions counted so far, kept while the list only grows at its end.
    QLabel *countsLabel;
    // When the shown transaction's first and last bytes arrived.
    QLabel *timesLabel;
    void showTimes();
    QVector<quint8> kinds;
    QList<TransactionMarker> countedMarkers;
    QPushButton *previousButton;
    QPushButton *nextButton;
    LiveTextView *textView;
};
