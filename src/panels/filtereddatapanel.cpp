#include "panels/filtereddatapanel.h"

#include "model/filterrule.h"
#include "model/transactioncounts.h"
#include "model/wizardmodel.h"
#include "panels/notation.h"
#include "wizard/wizard.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLocale>
#include <QLabel>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

FilteredDataPanel::FilteredDataPanel(Wizard *wizard, QWidget *parent)
    : BgWidget(parent), wizard(wizard)
{
    auto *layout = new QVBoxLayout(this);
    auto *header = new QHBoxLayout;

    title = new QLabel(QStringLiteral("Filtered data"), this);
    counter = new QLabel(QStringLiteral("--/--"), this);
    countsLabel = new QLabel(this);
    countsLabel->setObjectName(QStringLiteral("TransactionCounts"));
    timesLabel = new QLabel(this);
    timesLabel->setObjectName(QStringLiteral("TransactionTimes"));
    timesLabel->setContentsMargins(8, 0, 5, 0);
    QFont small = timesLabel->font();
    small.setPointSizeF(small.pointSizeF() * 0.8);
    timesLabel->setFont(small);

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
    layout->addWidget(timesLabel);
    layout->addStretch(1);
    layout->addWidget(textView);

    header->setSpacing(4);
    header->setContentsMargins(8, 0, 5, 0);
    header->addWidget(title, 1);
    header->addWidget(countsLabel, 0);
    header->addWidget(counter, 0);
    header->addWidget(previousButton, 0);
    header->addWidget(nextButton, 0);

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
    updateCounts(transactionList);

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
    timesLabel->clear();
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
            textView->setPlainText(text);
            renderedText = text;
        }
        renderedIndex = listIsModels ? currentIndex : -1;
        renderedRules = rules;
    }
    showTimes();
    counter->setText(QString::asprintf("%d/%d", currentIndex + 1, total));
    previousButton->setEnabled(currentIndex > 0);
    nextButton->setEnabled(currentIndex + 1 < total);

    emit currentIndexChanged(currentIndex);
}

void FilteredDataPanel::showTimes()
{
    const QPair<qint64, qint64> arrival = listIsModels
            ? wizard->model()->transactionArrival(currentIndex)
            : qMakePair(-1LL, -1LL);
    if (arrival.first < 0 || arrival.second < 0) {
        timesLabel->clear();
        timesLabel->setToolTip(QString());
        return;
    }
    const QDateTime first = QDateTime::fromMSecsSinceEpoch(arrival.first);
    const QDateTime last = QDateTime::fromMSecsSinceEpoch(arrival.second);
    const QString format = QStringLiteral("HH:mm:ss.zzz");
    timesLabel->setText(
            tr("Arrived %1 to %2 (%3 s)")
                    .arg(first.toString(format), last.toString(format),
                         QLocale().toString((arrival.second - arrival.first) / 1000.0, 'f', 3)));
    timesLabel->setToolTip(
            tr("First byte: %1\nLast byte: %2")
                    .arg(first.toString(Qt::ISODateWithMs), last.toString(Qt::ISODateWithMs)));
}

void FilteredDataPanel::updateCounts(const QList<TransactionText> &transactionList)
{
    const WizardModel *model = wizard->model();
    const QList<TransactionMarker> markers = model->filterRule().markers;
    // Transactions before the model's first changed one are as they were when counted.
    int from = listIsModels ? qMin(model->firstChangedTransaction(), kinds.size()) : 0;
    if (!markers.isSharedWith(countedMarkers)) {
        from = 0;
        countedMarkers = markers;
    }
    kinds.resize(from);
    for (int i = from; i < transactionList.size(); ++i)
        kinds.append(quint8(TransactionCounts::kindOf(transactionList.at(i), markers)));
    TransactionCounts counts;
    for (const quint8 kind : qAsConst(kinds))
        counts.add(TransactionCounts::Kind(kind));
    if (listIsModels) {
        int after = 0;
        if (!transactionList.isEmpty()) {
            const int last = transactionList.size() - 1;
            const TransactionText &t = transactionList.at(last);
            after = model->endMarkerPosition(last) >= 0
                    ? model->endMarkerPosition(last) + t.endMarker.size()
                    : model->startMarkerPosition(last) + t.startMarker.size() + t.body.size();
        }
        if (TransactionCounts::openStartFrom(model->decodedData(), after, markers))
            ++counts.open;
    }
    countsLabel->setText(counts.total() > 0 ? counts.summary() : QString());
    countsLabel->setToolTip(counts.details());
    countsLabel->setAccessibleName(tr("Transaction counts"));
    countsLabel->setAccessibleDescription(counts.details());
}

QList<TransactionText> FilteredDataPanel::currentList() const
{
    return listIsModels ? wizard->model()->transactionList() : transactions;
}

void FilteredDataPanel::setTextViewFixedSize(const QSize &size)
{
    textView->setFixedSize(size);
}
