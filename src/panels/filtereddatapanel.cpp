// SPDX-License-Identifier: Apache-2.0
#include "panels/filtereddatapanel.h"

#include "model/filterrule.h"
#include "model/notation.h"
#include "model/transactioncounts.h"
#include "panels/livetextview.h"
#include "wizard/wizardmodel.h"
#include "widgets/elidedlabel.h"
#include "widgets/receiveddatamenu.h"
#include "wizard/wizard.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLocale>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

namespace {

bool sameRuleSet(const FilterRule &a, const FilterRule &b)
{
    if (a.rules != b.rules || a.markers.size() != b.markers.size())
        return false;
    for (int i = 0; i < a.markers.size(); ++i) {
        const TransactionMarker &x = a.markers.at(i);
        const TransactionMarker &y = b.markers.at(i);
        if (x.usage != y.usage || x.matchType != y.matchType || x.text != y.text)
            return false;
    }
    return true;
}

} // namespace

FilteredDataPanel::FilteredDataPanel(Wizard *wizard, QWidget *parent)
    : BgWidget(parent), model(wizard->model())
{
    auto *layout = new QVBoxLayout(this);
    auto *header = new QHBoxLayout;

    title = new QLabel(tr("Filtered data"), this);
    counter = new QLabel(QStringLiteral("--/--"), this);
    counter->setObjectName(QStringLiteral("TransactionCounter"));
    // The times and the counts share a line of smaller type under the title (the text view
    // below has a fixed height): beside the counter and its note they would not fit the narrow
    // panel of the data definition page. Where even that line is too short, the times give way.
    // Either ends in "…" where it does not fit, the whole text in its tool tip.
    auto *counts = new ElidedLabel(this);
    counts->setGivesWay(false);
    countsLabel = counts;
    countsLabel->setObjectName(QStringLiteral("TransactionCounts"));
    timesLabel = new ElidedLabel(this);
    timesLabel->setObjectName(QStringLiteral("TransactionTimes"));
    QFont small = timesLabel->font();
    small.setPointSizeF(small.pointSizeF() * 0.8);
    timesLabel->setFont(small);
    countsLabel->setFont(small);
    timesLabel->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    auto *details = new QHBoxLayout;
    details->setSpacing(8);
    details->setContentsMargins(8, 0, 5, 0);
    details->addWidget(timesLabel, 1);
    details->addWidget(countsLabel, 0);

    previousButton = new QPushButton(this);
    previousButton->setObjectName(QStringLiteral("PrevTrans"));
    previousButton->setFixedSize(24, 24);
    nextButton = new QPushButton(this);
    nextButton->setObjectName(QStringLiteral("NextTrans"));
    nextButton->setFixedSize(24, 24);

    // Lays out only the lines on show: one transaction may be the whole kept text.
    textView = new LiveTextView(LiveTextView::DisplayText, this);
    textView->setObjectName(QStringLiteral("FilteredTransactionText"));
    textView->setReadOnly(true);
    // Shown while the list is empty, so an empty view is not taken for an empty transaction.
    textView->setPlaceholderText(tr("No transaction has been cut yet."));

    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The title row at the top, where the raw panel beside has its title.
    layout->addLayout(header);
    layout->addLayout(details);
    layout->addStretch(1);
    layout->addWidget(textView);

    header->setSpacing(4);
    header->setContentsMargins(8, 0, 5, 0);
    header->addWidget(title, 1);
    header->addWidget(counter, 0);
    header->addWidget(previousButton, 0);
    header->addWidget(nextButton, 0);

    // Copy and Select All; what was received is saved from the raw views.
    ReceivedDataMenu::attach(textView, nullptr);

    setTransactionList(model->transactionList());

    // The record comes before the list it describes.
    connect(model, &WizardModel::changed, this, [this](const ModelChange &change) {
        firstChanged = change.firstChangedTransaction;
        textReset = change.textReset;
        removedFront = change.removedFront;
    });
    connect(model, &WizardModel::transactionListChanged, this,
            &FilteredDataPanel::setTransactionList);
    connect(previousButton, &QPushButton::clicked, this,
            [this] { showTransaction(currentIndex - 1); });
    connect(nextButton, &QPushButton::clicked, this, [this] { showTransaction(currentIndex + 1); });

    addStepKeys(this);
    // Alt with the arrows, Page Up, Page Down, Home and End steps from anywhere on the page.
    const struct
    {
        QKeySequence key;
        int step;
    } pageKeys[] = { { QKeySequence(int(Qt::ALT) | int(Qt::Key_Up)), -1 },
                     { QKeySequence(int(Qt::ALT) | int(Qt::Key_Down)), 1 },
                     { QKeySequence(int(Qt::ALT) | int(Qt::Key_PageUp)), -1 },
                     { QKeySequence(int(Qt::ALT) | int(Qt::Key_PageDown)), 1 },
                     { QKeySequence(int(Qt::ALT) | int(Qt::Key_Home)), First },
                     { QKeySequence(int(Qt::ALT) | int(Qt::Key_End)), Last } };
    for (const auto &pageKey : pageKeys) {
        auto *shortcut = new QShortcut(pageKey.key, this);
        const int step = pageKey.step;
        connect(shortcut, &QShortcut::activated, this, [this, step] { stepBy(step); });
    }

    title->setBuddy(textView);
    textView->setAccessibleName(tr("Filtered data"));
    textView->setAccessibleDescription(
            tr("One transaction as the on-screen display shows it. Page Up and Page Down step, "
               "Home and End go to the first and the last."));
    counter->setAccessibleDescription(tr("The transaction shown and how many there are"));
    previousButton->setToolTip(tr("Previous transaction (Page Up, Alt+Up)"));
    previousButton->setAccessibleName(tr("Previous transaction"));
    previousButton->setAccessibleDescription(previousButton->toolTip());
    nextButton->setToolTip(tr("Next transaction (Page Down, Alt+Down)"));
    nextButton->setAccessibleName(tr("Next transaction"));
    nextButton->setAccessibleDescription(nextButton->toolTip());
    for (QPushButton *button : { previousButton, nextButton })
        button->setAutoDefault(true);
}

void FilteredDataPanel::focusText()
{
    textView->setFocus(Qt::TabFocusReason);
}

void FilteredDataPanel::addStepKeys(QWidget *area)
{
    // Page Up and Page Down step, Home and End go to the ends, while the focus is in the area.
    const struct
    {
        int key;
        int step;
    } keys[] = { { Qt::Key_PageUp, -1 },
                 { Qt::Key_PageDown, 1 },
                 { Qt::Key_Home, First },
                 { Qt::Key_End, Last } };
    for (const auto &areaKey : keys) {
        auto *shortcut = new QShortcut(QKeySequence(areaKey.key), area);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        const int step = areaKey.step;
        connect(shortcut, &QShortcut::activated, this, [this, step] { stepBy(step); });
    }
}

void FilteredDataPanel::stepBy(int step)
{
    if (total == 0)
        return;
    if (step == First)
        showTransaction(0);
    else if (step == Last)
        showTransaction(total - 1);
    else
        showTransaction(currentIndex + step);
}

QString FilteredDataPanel::counterText() const
{
    // The one place the counter is composed: the position, then what the user should know
    // about the list beyond it.
    if (total == 0)
        return QString::asprintf("--/--");
    QString text = QString::asprintf("%d/%d", currentIndex + 1, total);
    // A canceled transaction reads like a sale until its last line: the counter says so.
    if (listIsModels && model->isCanceled(currentIndex))
        text = tr("%1 canceled").arg(text);
    if (newerCount > 0)
        text += QLatin1Char(' ') + tr("(%n newer)", nullptr, newerCount);
    return text;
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
    // New transactions cut from arriving bytes (the same rules and encoding as before, the
    // list grown): shown at once while the last one was on show, otherwise counted as newer.
    const int previousTotal = total;
    const bool sameCut = followStarted && sameRuleSet(model->filterRule(), followedRule)
            && model->encoding() == followedEncoding;
    followStarted = true;
    followedRule = model->filterRule();
    followedEncoding = model->encoding();
    total = transactionList.size();
    if (!sameCut || total == 0) {
        newerCount = 0;
    } else if (total > previousTotal) {
        // From an empty list the first one is shown, as when the panel opens.
        if (previousTotal > 0 && currentIndex == previousTotal - 1) {
            currentIndex = total - 1;
            followingNewest = true;
        } else if (previousTotal > 0) {
            newerCount += total - previousTotal;
        }
    }
    updateCounts(transactionList);

    // Past the memory cap the oldest transactions are gone; the counter counts those kept.
    const qint64 discarded = model->bytesDiscarded();
    title->setText(discarded > 0 ? tr("Filtered data (earlier data discarded)")
                                 : tr("Filtered data"));
    title->setToolTip(
            discarded > 0 ? tr("The oldest %1 bytes received are no longer kept.").arg(discarded)
                          : QString());

    // When the cap dropped the oldest data, the transaction on show stays on show (it moved to
    // a lower index), or the oldest kept one when it went too.
    if (discarded < seenDiscarded)
        seenDiscarded = 0; // a new device
    if (listIsModels && total > 0 && discarded > seenDiscarded && shownPosition >= 0) {
        const int position = textReset ? -1 : shownPosition - removedFront;
        int low = 0;
        int high = total;
        while (position >= 0 && low < high) {
            const int middle = low + (high - low) / 2;
            if (model->transactionPosition(middle) <= position)
                low = middle + 1;
            else
                high = middle;
        }
        currentIndex = qMax(0, low - 1);
    }
    seenDiscarded = discarded;

    if (total > 0) {
        showTransaction(currentIndex);
        followingNewest = false;
        return;
    }

    currentIndex = 0;
    renderedIndex = -1;
    renderedText.clear();
    textView->setText(QString());
    timesLabel->clear();
    counter->setText(counterText());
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
            showText(text);
            renderedText = text;
        }
        renderedIndex = listIsModels ? currentIndex : -1;
        renderedRules = rules;
    }
    shownPosition = listIsModels ? model->transactionPosition(currentIndex) : -1;
    showTimes();
    if (currentIndex == total - 1)
        newerCount = 0;
    counter->setText(counterText());
    previousButton->setEnabled(currentIndex > 0);
    nextButton->setEnabled(currentIndex + 1 < total);

    emit currentIndexChanged(currentIndex);
}

void FilteredDataPanel::showText(const QString &text)
{
    // What the rules left that would show as nothing or as an empty box shows by its gray name;
    // line feeds (also after a carriage return) break the line and tabs space, as they will on
    // the display.
    textView->setText(text);
}

void FilteredDataPanel::showTimes()
{
    const QPair<qint64, qint64> arrival =
            listIsModels ? model->transactionArrival(currentIndex) : qMakePair(-1LL, -1LL);
    if (arrival.first < 0 || arrival.second < 0) {
        timesLabel->clear();
        timesLabel->setToolTip(QString());
        return;
    }
    const QDateTime first = QDateTime::fromMSecsSinceEpoch(arrival.first);
    const QDateTime last = QDateTime::fromMSecsSinceEpoch(arrival.second);
    const QString format = QStringLiteral("HH:mm:ss.zzz");
    timesLabel->setText(
            tr("%1–%2 (%3 s)")
                    .arg(first.toString(format), last.toString(format),
                         QLocale().toString((arrival.second - arrival.first) / 1000.0, 'f', 3)));
    timesLabel->setToolTip(
            tr("When the transaction arrived\nFirst byte: %1\nLast byte: %2")
                    .arg(first.toString(Qt::ISODateWithMs), last.toString(Qt::ISODateWithMs)));
}

void FilteredDataPanel::updateCounts(const QList<TransactionText> &transactionList)
{
    const QList<TransactionMarker> markers = model->filterRule().markers;
    // Transactions before the model's first changed one are as they were when counted.
    int from = listIsModels ? qMin(firstChanged, kinds.size()) : 0;
    if (!markers.isSharedWith(countedMarkers)) {
        from = 0;
        countedMarkers = markers;
    }
    kinds.resize(from);
    // The model's own transactions are told apart by where it found them, without their text.
    for (int i = from; i < transactionList.size(); ++i)
        kinds.append(quint8(listIsModels
                                    ? model->transactionKind(i)
                                    : TransactionCounts::kindOf(transactionList.at(i), markers)));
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
    return listIsModels ? model->transactionList() : transactions;
}

void FilteredDataPanel::setTextViewFixedSize(const QSize &size)
{
    textView->setFixedSize(size);
}
