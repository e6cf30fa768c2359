// SPDX-License-Identifier: Apache-2.0
#include "panels/filtereddatapanel.h"

#include "model/modelcore.h"
#include "model/transactioncounts.h"
#include "model/transactioncursor.h"
#include "panels/livetextview.h"
#include "widgets/elidedlabel.h"
#include "widgets/receiveddatamenu.h"
#include "wizard/wizard.h"
#include "wizard/wizardmodel.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLocale>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

FilteredDataPanel::FilteredDataPanel(Wizard *wizard, QWidget *parent)
    : FilteredDataPanel(new TransactionCursor(wizard->model()->core()), parent)
{
    cursor->setParent(this); // its own cursor
}

FilteredDataPanel::FilteredDataPanel(TransactionCursor *cursor, QWidget *parent)
    : BgWidget(parent), cursor(cursor)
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

    render();
    connect(cursor, &TransactionCursor::changed, this, &FilteredDataPanel::render);
    connect(previousButton, &QPushButton::clicked, this, [this] { stepBy(-1); });
    connect(nextButton, &QPushButton::clicked, this, [this] { stepBy(1); });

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
    if (step == First)
        cursor->show(0);
    else if (step == Last)
        cursor->show(cursor->count() - 1);
    else
        cursor->show(cursor->currentIndex() + step);
}

bool FilteredDataPanel::isFollowingNewest() const
{
    return cursor->isFollowingNewest();
}

QString FilteredDataPanel::counterText() const
{
    // The one place the counter is composed: the position, then what the user should know
    // about the list beyond it.
    if (cursor->isEmpty())
        return QString::asprintf("--/--");
    QString text = QString::asprintf("%d/%d", cursor->currentIndex() + 1, cursor->count());
    // A canceled transaction reads like a sale until its last line: the counter says so.
    if (cursor->isCanceled())
        text = tr("%1 canceled").arg(text);
    // Newer ones came while this one stayed on show: how many lie beyond it.
    if (cursor->newerArrived())
        text += QLatin1Char(' ') + tr("(%n later)", nullptr, cursor->laterCount());
    return text;
}

void FilteredDataPanel::setTransactionList(const QList<TransactionText> &transactionList)
{
    Q_UNUSED(transactionList)
    cursor->refresh();
}

void FilteredDataPanel::showTransaction(int index)
{
    cursor->show(index);
}

void FilteredDataPanel::render()
{
    // Past the memory cap the oldest transactions are gone; the counter counts those kept.
    const qint64 discarded = cursor->core()->bytesDiscarded();
    title->setText(discarded > 0 ? tr("Filtered data (earlier data discarded)")
                                 : tr("Filtered data"));
    title->setToolTip(
            discarded > 0 ? tr("The oldest %1 bytes received are no longer kept.").arg(discarded)
                          : QString());
    showCounts();

    // Plain text: the display shows receipt text literally, even when it looks like markup.
    // Set only when it changed: one transaction may be the whole kept text.
    if (renderedVersion != cursor->textVersion()) {
        textView->setText(cursor->displayText());
        renderedVersion = cursor->textVersion();
    }
    showTimes();
    counter->setText(counterText());
    const int index = cursor->currentIndex();
    previousButton->setEnabled(!cursor->isEmpty() && index > 0);
    nextButton->setEnabled(cursor->laterCount() > 0);
    // No index is announced while there is nothing to show.
    if (!cursor->isEmpty())
        emit currentIndexChanged(index);
}

void FilteredDataPanel::showTimes()
{
    const QPair<qint64, qint64> arrival = cursor->arrival();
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

void FilteredDataPanel::showCounts()
{
    // Laid out again only when a count changed, not on every arrival.
    const TransactionCounts counts = cursor->counts();
    if (countsShown && counts == shownCounts)
        return;
    countsShown = true;
    shownCounts = counts;
    countsLabel->setText(counts.total() > 0 ? counts.summary() : QString());
    countsLabel->setToolTip(counts.details());
    countsLabel->setAccessibleName(tr("Transaction counts"));
    countsLabel->setAccessibleDescription(counts.details());
}

void FilteredDataPanel::setTextViewFixedSize(const QSize &size)
{
    textView->setFixedSize(size);
}
