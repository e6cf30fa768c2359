#include "panels/filtereddatapanel.h"

#include "model/filterrule.h"
#include "model/wizardmodel.h"
#include "panels/findbar.h"
#include "panels/notation.h"
#include "wizard/wizard.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>

FilteredDataPanel::FilteredDataPanel(Wizard *wizard, QWidget *parent)
    : BgWidget(parent), wizard(wizard)
{
    auto *layout = new QVBoxLayout(this);
    auto *header = new QHBoxLayout;

    title = new QLabel(QStringLiteral("Filtered data"), this);
    counter = new QLabel(QStringLiteral("--/--"), this);

    previousButton = new QPushButton(this);
    previousButton->setObjectName(QStringLiteral("PrevTrans"));
    previousButton->setFixedSize(24, 24);
    nextButton = new QPushButton(this);
    nextButton->setObjectName(QStringLiteral("NextTrans"));
    nextButton->setFixedSize(24, 24);

    textView = new QTextEdit(this);
    textView->setReadOnly(true);
    // Shown while the list is empty, so an empty view is not taken for an empty transaction.
    textView->setPlaceholderText(QStringLiteral("No transaction has been cut yet."));

    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addStretch(1);
    layout->addLayout(header);
    layout->addStretch(1);
    layout->addWidget(textView);

    header->setSpacing(4);
    header->setContentsMargins(8, 0, 5, 0);
    header->addWidget(title, 1);
    header->addWidget(counter, 0);
    header->addWidget(previousButton, 0);
    header->addWidget(nextButton, 0);

    FindBar::attach(textView,
                    { [this] { return textView->toPlainText(); }, nullptr,
                      [this](int start, int length) {
                          QTextCursor cursor(textView->document());
                          cursor.setPosition(start);
                          cursor.setPosition(start + length, QTextCursor::KeepAnchor);
                          textView->setTextCursor(cursor);
                          textView->ensureCursorVisible();
                      } });

    WizardModel *model = wizard->model();
    setTransactionList(model->transactionList());

    connect(model, &WizardModel::transactionListChanged, this,
            &FilteredDataPanel::setTransactionList);
    connect(previousButton, &QPushButton::clicked, this,
            [this] { showTransaction(currentIndex - 1); });
    connect(nextButton, &QPushButton::clicked, this, [this] { showTransaction(currentIndex + 1); });
}

void FilteredDataPanel::setTransactionList(const QList<TransactionText> &transactionList)
{
    listIsModels = transactionList.isSharedWith(wizard->model()->transactionList());
    if (listIsModels) {
        transactions = QList<TransactionText>();
    } else {
        if (!transactions.isSharedWith(transactionList))
            transactions = transactionList;
        renderedIndex = -1; // no change record for a foreign list
    }
    total = transactionList.size();

    // Past the memory cap the oldest transactions are gone; the counter counts those kept.
    const qint64 discarded = wizard->model()->bytesDiscarded();
    title->setText(discarded > 0 ? tr("Filtered data (earlier data discarded)")
                                 : QStringLiteral("Filtered data"));
    title->setToolTip(
            discarded > 0 ? tr("The oldest %1 bytes received are no longer kept.").arg(discarded)
                          : QString());

    if (total > 0) {
        showTransaction(currentIndex);
        return;
    }

    currentIndex = 0;
    renderedIndex = -1;
    renderedText.clear();
    textView->setPlainText(QString());
    counter->setText(QString::asprintf("--/--"));
    previousButton->setEnabled(false);
    nextButton->setEnabled(false);
}

void FilteredDataPanel::showTransaction(int index)
{
    if (total == 0)
        return; // both arrows are disabled then; nothing to show

    currentIndex = qBound(0, index, total - 1);

    const QList<RuleEntry> rules = wizard->model()->filterRule().rules;
    // Rendered only when the shown transaction or the rules changed: transactions before the
    // model's first changed one are as they were.
    const WizardModel *model = wizard->model();
    const bool unchanged = listIsModels && currentIndex == renderedIndex
            && currentIndex < model->firstChangedTransaction() && rules == renderedRules;
    if (!unchanged) {
        const QList<TransactionText> list = currentList();
        const TransactionText &shown = list.at(currentIndex);
        const QString text = applyRules(shown.startMarker + shown.body + shown.endMarker, rules);

        // Plain text: the display shows receipt text literally, even when it looks like markup.
        if (text != renderedText) {
            showText(text);
            renderedText = text;
        }
        renderedIndex = listIsModels ? currentIndex : -1;
        renderedRules = rules;
    }
    // A canceled transaction reads like a sale until its last line: the counter says so.
    const bool canceled = listIsModels && model->isCanceled(currentIndex);
    const QString position = QString::asprintf("%d/%d", currentIndex + 1, total);
    counter->setText(canceled ? tr("%1 canceled").arg(position) : position);
    previousButton->setEnabled(currentIndex > 0);
    nextButton->setEnabled(currentIndex + 1 < total);

    emit currentIndexChanged(currentIndex);
}

void FilteredDataPanel::showText(const QString &text)
{
    // What the rules left that would show as nothing or as an empty box shows by its gray name;
    // line feeds (also after a carriage return) break the line and tabs space, as they will on
    // the display.
    textView->clear();
    QTextCursor cursor(textView->document());
    QTextCharFormat plain;
    QTextCharFormat gray;
    gray.setForeground(QColor(QStringLiteral("gray")));
    cursor.beginEditBlock();
    int run = 0;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\n') || c == QLatin1Char('\t'))
            continue;
        if (c == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n')) {
            // Carriage return and line feed end a line together.
            cursor.insertText(text.mid(run, i - run), plain);
            run = i + 1;
            continue;
        }
        const QString name = visibleName(c);
        if (name.isEmpty())
            continue;
        cursor.insertText(text.mid(run, i - run), plain);
        cursor.insertText(name, gray);
        run = i + 1;
    }
    cursor.insertText(text.mid(run), plain);
    cursor.endEditBlock();
}

QList<TransactionText> FilteredDataPanel::currentList() const
{
    return listIsModels ? wizard->model()->transactionList() : transactions;
}

void FilteredDataPanel::setTextViewFixedSize(const QSize &size)
{
    textView->setFixedSize(size);
}
