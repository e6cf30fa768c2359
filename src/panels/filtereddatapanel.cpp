#include "panels/filtereddatapanel.h"

#include "model/filterrule.h"
#include "wizard/wizardmodel.h"
#include "model/notation.h"
#include "wizard/wizard.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

FilteredDataPanel::FilteredDataPanel(Wizard *wizard, QWidget *parent)
    : BgWidget(parent), model(wizard->model())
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

    setTransactionList(model->transactionList());

    // The record comes before the list it describes.
    connect(model, &WizardModel::changed, this,
            [this](const ModelChange &change) { firstChanged = change.firstChangedTransaction; });
    connect(model, &WizardModel::transactionListChanged, this,
            &FilteredDataPanel::setTransactionList);
    connect(previousButton, &QPushButton::clicked, this,
            [this] { showTransaction(currentIndex - 1); });
    connect(nextButton, &QPushButton::clicked, this, [this] { showTransaction(currentIndex + 1); });
}

void FilteredDataPanel::setTransactionList(const QList<TransactionText> &transactionList)
{
    listIsModels = transactionList.isSharedWith(model->transactionList());
    if (listIsModels) {
        transactions = QList<TransactionText>();
    } else {
        if (!transactions.isSharedWith(transactionList))
            transactions = transactionList;
        renderedIndex = -1; // no change record for a foreign list
    }
    total = transactionList.size();

    // Past the memory cap the oldest transactions are gone; the counter counts those kept.
    const qint64 discarded = model->bytesDiscarded();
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

    const QList<RuleEntry> rules = model->filterRule().rules;
    // Rendered only when the shown transaction or the rules changed: transactions before the
    // model's first changed one are as they were.
    const bool unchanged = listIsModels && currentIndex == renderedIndex
            && currentIndex < firstChanged && rules == renderedRules;
    if (!unchanged) {
        const QList<TransactionText> list = currentList();
        const TransactionText &shown = list.at(currentIndex);
        const QString text = applyRules(shown.startMarker + shown.body + shown.endMarker, rules);

        // Plain text: the display shows receipt text literally, even when it looks like markup.
        if (text != renderedText) {
            textView->setPlainText(text);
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

QList<TransactionText> FilteredDataPanel::currentList() const
{
    return listIsModels ? model->transactionList() : transactions;
}

void FilteredDataPanel::setTextViewFixedSize(const QSize &size)
{
    textView->setFixedSize(size);
}
