#pragma once

#include "model/transactiontext.h"
#include "widgets/bgwidget.h"

#include <QList>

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
    int currentIndex = 0;
    QList<TransactionText> transactions;
    Wizard *wizard;
    QLabel *title;
    QLabel *counter;
    QPushButton *previousButton;
    QPushButton *nextButton;
    QTextEdit *textView;
};
