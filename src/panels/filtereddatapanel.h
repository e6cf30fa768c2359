#pragma once

#include "model/ruleentry.h"
#include "model/transactiontext.h"
#include "widgets/bgwidget.h"

#include <QList>
#include <QString>

class QLabel;
class QPushButton;
class QSize;
class QTextEdit;
class Wizard;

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

signals:
    void currentIndexChanged(int index);

private:
    QList<TransactionText> currentList() const;
    void showText(const QString &text);

    int currentIndex = 0;
    // A list given from elsewhere than the model; the model's own list is read from the model
    // when needed, since holding a second reference to it would make the model copy the whole
    // list on its next change.
    QList<TransactionText> transactions;
    bool listIsModels = false;
    int total = 0;
    // What the view shows: the transaction and the rules it was rendered with.
    int renderedIndex = -1;
    QList<RuleEntry> renderedRules;
    QString renderedText;
    Wizard *wizard;
    QLabel *title;
    QLabel *counter;
    QPushButton *previousButton;
    QPushButton *nextButton;
    QTextEdit *textView;
};
