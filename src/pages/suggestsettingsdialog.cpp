// SPDX-License-Identifier: Apache-2.0
#include "pages/suggestsettingsdialog.h"

#include "wizard/wizardmodel.h"
#include "pages/retrievedatapage.h"
#include "pages/wizardsettings.h"
#include "model/displaytext.h"
#include "wizard/wizard.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QSet>
#include <QSignalBlocker>
#include <QTextCodec>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <utility>

namespace {

// Proposals are made again at most this often while data arrive: at 64 MB one takes over a
// second of a core.
constexpr int RefreshIntervalMs = 1000;

// An empty text stands for a marker that is not set. Regular expressions are labelled as such,
// because the same characters match differently as plain text.
QString markerText(const TransactionMarker &m)
{
    if (m.text.isEmpty())
        return SuggestSettingsDialog::tr("none");
    return m.matchType == MatchType::String
            ? SuggestSettingsDialog::tr("\"%1\"").arg(visibleText(m.text))
            : SuggestSettingsDialog::tr("\"%1\" (regular expression)").arg(visibleText(m.text));
}

// A marker choice as its row reads: the Canceled marker only where one is proposed.
QString markerChoiceText(const SettingsProposal::Markers &m)
{
    // A usage missing from the map gives a default marker, so a choice without a Canceled marker
    // and one with an empty text both take the short form.
    const TransactionMarker canceled = m.markers.value(MarkerUsage::Canceled);
    if (canceled.text.isEmpty())
        return SuggestSettingsDialog::tr("Start %1, End %2: %3")
                .arg(markerText(m.markers.value(MarkerUsage::Start)),
                     markerText(m.markers.value(MarkerUsage::End)), m.counts.summary());
    // All values go into one arg() call, which fills the placeholders in a single pass: a "%1"
    // inside a received marker text stays as it is.
    return SuggestSettingsDialog::tr("Start %1, End %2, Canceled %3: %4")
            .arg(markerText(m.markers.value(MarkerUsage::Start)),
                 markerText(m.markers.value(MarkerUsage::End)), markerText(canceled),
                 m.counts.summary());
}

// A rule by its command and its bytes, which stay the same whatever the encoding shows them as.
QString ruleKey(const SettingsProposal::Rule &rule, const QByteArray &encoding)
{
    // An unknown codec name gives null, and the text is then keyed by its UTF-8 bytes. For example
    // "é" in windows-1252 and "й" in windows-1251 are both the byte E9, so both keys end in "e9"
    // and a rule left out under one encoding stays left out under the other.
    QTextCodec *codec = QTextCodec::codecForName(encoding);
    const QByteArray bytes = codec ? codec->fromUnicode(rule.entry.text) : rule.entry.text.toUtf8();
    return rule.name + QLatin1Char('\n') + QString::fromLatin1(bytes.toHex());
}

// An ampersand in the text works as a keyboard shortcut only once the caller gives the label a
// buddy to focus.
QLabel *heading(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

} // namespace

// Builds the widgets, then wires the cycle that keeps them current: the model's dataChanged leads
// to startNext(), the snapshot hands its bytes to propose(), the worker's result arrives in
// take(), and take() calls startNext() again for whatever came up meanwhile. The worker and the
// snapshot are children of the dialog and end with it.
SuggestSettingsDialog::SuggestSettingsDialog(Wizard *wizard, QWidget *parent)
    : QDialog(parent),
      worker(new ProposalWorker(this)),
      snapshot(new ByteSnapshot(wizard->model()->core(), this)),
      wizard(wizard)
{
    // open() finds a dialog that is already there by this name, so the two must stay the same.
    setObjectName(QStringLiteral("SuggestSettingsDialog"));
    setWindowTitle(tr("Suggest Settings"));
    resize(780, 700);

    statusLabel = new QLabel(this);
    statusLabel->setWordWrap(true);
    // Both quote what was received.
    statusLabel->setTextFormat(Qt::PlainText);

    encodingList = new QListWidget(this);
    encodingList->setObjectName(QStringLiteral("SuggestedEncodings"));
    encodingList->setAccessibleName(tr("Encodings, best first"));
    // Three rows of up to three lines each: the names, the evidence and a sample line.
    encodingList->setFixedHeight(encodingList->fontMetrics().lineSpacing() * 9 + 12);
    encodingList->setWordWrap(true);
    warningLabel = new QLabel(this);
    warningLabel->setObjectName(QStringLiteral("EncodingWarning"));
    warningLabel->setWordWrap(true);
    warningLabel->setTextFormat(Qt::PlainText);
    warningLabel->setStyleSheet(QStringLiteral("color: #B00020"));

    markerList = new QListWidget(this);
    markerList->setObjectName(QStringLiteral("SuggestedMarkers"));
    markerList->setAccessibleName(tr("Markers, best first"));
    markerList->setFixedHeight(84);

    ruleTree = new QTreeWidget(this);
    ruleTree->setObjectName(QStringLiteral("SuggestedRules"));
    ruleTree->setAccessibleName(tr("Rules"));
    ruleTree->setRootIsDecorated(false);
    ruleTree->setHeaderLabels({ tr("Command"), tr("Text"), tr("Action"), tr("Times") });
    ruleTree->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    // A tree stretches its last column by default, and that would override the resize mode set for
    // the count column below.
    ruleTree->header()->setStretchLastSection(false);
    ruleTree->setColumnWidth(1, 170);
    // The action and the count are read whole: a count of 101,834 must not show as "101,…".
    ruleTree->header()->setSectionResizeMode(2, QHeaderView::ResizeToContents);
    ruleTree->header()->setSectionResizeMode(3, QHeaderView::ResizeToContents);

    remainingList = new QListWidget(this);
    remainingList->setObjectName(QStringLiteral("RemainingPayloads"));
    remainingList->setAccessibleName(tr("What the rules cannot clean"));
    remainingList->setFixedHeight(64);

    auto *buttons = new QDialogButtonBox(this);
    useButton = buttons->addButton(tr("&Use"), QDialogButtonBox::AcceptRole);
    useButton->setObjectName(QStringLiteral("UseSuggestion"));
    useButton->setDefault(true);
    // Kept as a member because take() checks whether the focus still rests on this button. Its
    // role is reject, so it closes the dialog without applying anything.
    closeButton = buttons->addButton(QDialogButtonBox::Close);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(statusLabel);
    auto *encodingHeading = heading(tr("&Encoding"), this);
    encodingHeading->setBuddy(encodingList);
    layout->addWidget(encodingHeading);
    layout->addWidget(encodingList);
    layout->addWidget(warningLabel);
    auto *markerHeading = heading(tr("&Markers"), this);
    markerHeading->setBuddy(markerList);
    layout->addWidget(markerHeading);
    layout->addWidget(markerList);
    auto *ruleHeading = heading(tr("&Rules (unchecked ones are left out)"), this);
    ruleHeading->setBuddy(ruleTree);
    layout->addWidget(ruleHeading);
    layout->addWidget(ruleTree, 1);
    auto *remainingHeading =
            heading(tr("What plain rules cannot &clean (the display will show it)"), this);
    remainingHeading->setBuddy(remainingList);
    layout->addWidget(remainingHeading);
    layout->addWidget(remainingList);
    layout->addWidget(buttons);

    connect(buttons, &QDialogButtonBox::accepted, this, &SuggestSettingsDialog::use);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // The timer runs once per start. When it ends, startNext() picks up the data that arrived
    // while it held new runs back.
    throttle.setSingleShot(true);
    throttle.setInterval(RefreshIntervalMs);
    connect(&throttle, &QTimer::timeout, this, &SuggestSettingsDialog::startNext);
    connect(worker, &ProposalWorker::finished, this, &SuggestSettingsDialog::take);
    connect(snapshot, &ByteSnapshot::ready, this, &SuggestSettingsDialog::propose);
    // The percentage matters only until the first proposal is in. Later runs go on behind lists
    // that can already be used, so they leave the status alone.
    connect(worker, &ProposalWorker::progressed, this, [this](int percent) {
        readingPercent = percent;
        if (!proposed)
            showState();
    });
    connect(wizard->model(), &WizardModel::dataChanged, this,
            &SuggestSettingsDialog::scheduleRefresh);
    // showEncodings() blocks this signal while it rebuilds the list, so a refresh does not pass
    // for a choice by the user.
    connect(encodingList, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row < 0)
            return;
        // The choice is remembered by name, since a later proposal may list the encodings in
        // another order.
        wanted = chosenEncoding();
        // The lists wait, and Use with them, while the chosen encoding's choices are made.
        showState();
        startNext();
    });
    // Comes last, because a run writes to the widgets through showState() and reports back through
    // the connections made above.
    startNext();
}

// Keeps one dialog per window: a second call raises the one that is open and returns it. Without a
// parent there is no window to search, and each call makes a new dialog.
SuggestSettingsDialog *SuggestSettingsDialog::open(Wizard *wizard, QWidget *parent)
{
    QWidget *window = parent ? parent->window() : nullptr;
    if (window) {
        if (auto *existing = window->findChild<SuggestSettingsDialog *>(
                    QStringLiteral("SuggestSettingsDialog"), Qt::FindDirectChildrenOnly)) {
            existing->raise();
            existing->activateWindow();
            return existing;
        }
    }
    auto *dialog = new SuggestSettingsDialog(wizard, window);
    // The dialog deletes itself when closed, so a caller must not hold on to the returned pointer
    // beyond that. The next call then builds a fresh one.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->show();
    return dialog;
}

// Called on every change of the data. It only marks that there is something new; startNext()
// decides whether a run may begin now or has to wait for the timer or the run under way.
void SuggestSettingsDialog::scheduleRefresh()
{
    dataPending = true;
    startNext();
}

// Skips the wait between runs, but not a run that is under way: the mark stays set, and take()
// starts the new run when that one ends.
void SuggestSettingsDialog::refresh()
{
    dataPending = true;
    throttle.stop();
    startNext();
}

bool SuggestSettingsDialog::isReady() const
{
    return proposed && !choicesPending();
}

// The choices held are out of date when they are for another encoding or from an earlier proposal.
// The second test matters when the user picks B, a run on new bytes starts for B, and the user
// returns to A: proposal 5 arrives with choices for B, while those held are for A but still from
// proposal 4.
bool SuggestSettingsDialog::choicesPending() const
{
    return proposed && (chosenEncoding() != choices.encoding() || choicesOf != proposals);
}

// Starts at most one piece of work, and does nothing when none is due, so it can be called after
// any change. Choices for the encoding just picked go first and ignore the timer, because the user
// is waiting for them; new data come second.
void SuggestSettingsDialog::startNext()
{
    // Nothing is queued here: wanted and dataPending keep the request until take() calls again.
    if (isProposing())
        return;
    ProposalWorker::Job job;
    job.offered = RetrieveDataPage::availableEncodings();
    job.encoding = wanted;
    if (choicesPending()) {
        // The same bytes, so that the lists stay of one proposal.
        job.bytes = data;
        // The proposal travels with its bytes, and take() leaves the data, the proposal and the
        // encoding rows untouched for a result marked as reused.
        job.reuseProposal = true;
        job.proposal = current;
        worker->start(job);
        return;
    }
    // With data at 0 ms and again at 300 ms, the second call stops here and the timer starts the
    // next run at 1000 ms.
    if (!dataPending || throttle.isActive())
        return;
    // Cleared before the copying starts, so that data arriving during it set the mark again and
    // get a run of their own.
    dataPending = false;
    readingBytes = wizard->model()->data().size();
    // The interval counts from the start of a run, not its end. If a run takes 1500 ms, the
    // timeout at 1000 ms finds it still busy, and take() starts the next one at 1500 ms.
    throttle.start();
    // The bytes are copied a slice at a time; the proposal starts once they are in.
    snapshot->start();
    showState();
}

// The wanted encoding is read here and not when the copying began, so a choice made in between
// already counts for this run.
void SuggestSettingsDialog::propose(const QByteArray &bytes)
{
    ProposalWorker::Job job;
    job.offered = RetrieveDataPage::availableEncodings();
    job.encoding = wanted;
    job.bytes = bytes;
    worker->start(job);
}

void SuggestSettingsDialog::take(const ProposalWorker::Result &result)
{
    // Must be read before proposed is set below, or the focus would never move to the list.
    const bool first = !proposed;
    if (!result.reused) {
        ProposalWorker::release(std::exchange(data, result.bytes));
        current = result.proposal;
        proposed = true;
        // From here on the choices held count as outdated, until showChoices() records the new
        // number in choicesOf.
        ++proposals;
        showEncodings();
    }
    // The user may have picked another row during the run. The result's choices are shown if they
    // fit the chosen encoding, otherwise those of the proposal itself if they do. If neither fits,
    // the lists stay as they are and startNext() has the missing choices made.
    if (chosenEncoding() == result.choices.encoding())
        showChoices(result.choices);
    else if (chosenEncoding() == current.encoding())
        showChoices(current);
    showState();
    // Enter uses the proposal once it is in, as in any list of the dialog.
    if (first && (!focusWidget() || focusWidget() == closeButton))
        encodingList->setFocus();
    // Takes up new data or another encoding that came while the worker was busy.
    startNext();
}

void SuggestSettingsDialog::showState()
{
    QString status;
    // Before the first proposal the size is the one noted when the reading began; afterwards it is
    // that of the bytes the proposal was made from, not of what has arrived since.
    if ((proposed ? qint64(data.size()) : readingBytes) == 0) {
        status = tr("Nothing has been received yet. Make a transaction on the device; the "
                    "proposals follow the data as they arrive.");
    } else if (!proposed) {
        status = tr("Reading the %1 bytes received so far%2")
                         .arg(QLocale().toString(readingBytes), QChar(0x2026));
        if (readingPercent > 0)
            status += QLatin1Char(' ') + tr("(%1%)").arg(readingPercent);
    } else {
        status = tr("Proposed from the %1 bytes received so far, in the %2 command "
                    "set. Choose, then press Use; everything can still be edited.")
                         .arg(QLocale().toString(qlonglong(data.size())),
                              current.dialect == PrinterCommands::StarLine ? tr("Star Line mode")
                                                                           : tr("ESC/POS"))
                + (current.codePages.isEmpty() ? QString()
                                               : QLatin1Char(' ') + current.codePages.summary());
    }
    // An empty text means that the lists can be used. Otherwise it tells why they are disabled, as
    // their accessible description and as the tool tip of the Use button.
    QString waiting;
    if (!proposed)
        waiting = tr("Waits for the proposal from the bytes received.");
    else if (choicesPending())
        waiting = tr("Waits for the markers and rules for %1.")
                          .arg(QString::fromLatin1(chosenEncoding()));
    if (choicesPending())
        status += QLatin1Char('\n')
                + tr("Making the markers and rules for %1%2")
                          .arg(QString::fromLatin1(chosenEncoding()), QChar(0x2026));
    statusLabel->setText(status);

    // Stays enabled while markers and rules are being made, so that the user can change to yet
    // another encoding without waiting.
    encodingList->setEnabled(proposed);
    encodingList->setAccessibleDescription(proposed ? QString() : waiting);
    for (QWidget *widget :
         { static_cast<QWidget *>(markerList), static_cast<QWidget *>(ruleTree),
           static_cast<QWidget *>(remainingList), static_cast<QWidget *>(useButton) }) {
        // Use also needs an encoding to apply, so it stays disabled when the proposal has none.
        widget->setEnabled(waiting.isEmpty()
                           && (widget != useButton || !current.encodings.isEmpty()));
        widget->setAccessibleDescription(waiting);
    }
    useButton->setToolTip(waiting);
}

void SuggestSettingsDialog::showEncodings()
{
    // Unblocked, setting the current row would run the handler for the user's choice, which would
    // start a run in the middle of take(), before the choices just received are shown.
    const QSignalBlocker blocker(encodingList);
    encodingList->clear();
    for (int i = 0; i < current.encodings.size() && i < 3; ++i) {
        const SettingsProposal::Encoding &e = current.encodings.at(i);
        QString names = QString::fromLatin1(e.name);
        if (!e.sameText.isEmpty()) {
            QStringList same;
            for (const QByteArray &n : e.sameText)
                same << QString::fromLatin1(n);
            names = tr("%1 = %2 here").arg(names, same.join(QStringLiteral(" = ")));
        }
        // A score of 0.874 reads as 87%. The evidence is filled in last, so a percent sign in it
        // is not taken for a placeholder.
        QString text = tr("%1 (%2%): %3").arg(names).arg(qRound(e.score * 100)).arg(e.evidence);
        if (e.tied)
            text += tr(" — a tie");
        if (!e.sample.isEmpty())
            text += QStringLiteral("\n    ") + visibleText(e.sample);
        auto *item = new QListWidgetItem(text, encodingList);
        // chosenEncoding() reads the bare name from here, as the row text also holds the score,
        // the evidence and the sample.
        item->setData(Qt::UserRole, e.name);
        // The position in current.encodings, by which showChoices() finds the warnings of the row.
        item->setData(Qt::UserRole + 1, i);
    }
    // The choice survives a refresh while it is still among the rows.
    int encodingRow = 0;
    for (int i = 0; i < encodingList->count(); ++i) {
        if (encodingList->item(i)->data(Qt::UserRole).toByteArray() == wanted)
            encodingRow = i;
    }
    encodingList->setCurrentRow(encodingRow);
    // If the wanted encoding is no longer listed, the first row takes its place for good: the
    // earlier choice does not come back when a later proposal lists it again.
    wanted = chosenEncoding();
}

void SuggestSettingsDialog::showChoices(const SettingsProposal &next)
{
    // What the user changed stays: the marker row, the rules left out.
    const int markerRow = qMax(0, markerList->currentRow());
    // Collected before choices is replaced, because the rows of the tree match the old rules by
    // position and their keys need the old encoding.
    QSet<QString> unchecked;
    for (int i = 0; i < ruleTree->topLevelItemCount() && i < choices.rules.size(); ++i) {
        if (ruleTree->topLevelItem(i)->checkState(0) == Qt::Unchecked)
            unchecked.insert(ruleKey(choices.rules.at(i), choices.encoding()));
    }

    // Rules and markers are made for one encoding's decoding; another choice is proposed
    // afresh for it, so that the lists show what Use applies.
    choices = next;
    choicesOf = proposals;

    // The warnings of the chosen encoding.
    QStringList warnings;
    // The warnings belong to the row of the proposal, not to the choices. The hint about double
    // encoding is added whichever row is chosen.
    const QListWidgetItem *item = encodingList->currentItem();
    const int row = item ? item->data(Qt::UserRole + 1).toInt() : 0;
    if (row >= 0 && row < current.encodings.size())
        warnings = current.encodings.at(row).warnings;
    if (!current.doubleEncodingHint.isEmpty())
        warnings << current.doubleEncodingHint;
    warningLabel->setText(warnings.join(QLatin1Char('\n')));
    warningLabel->setVisible(!warnings.isEmpty());

    markerList->clear();
    for (const SettingsProposal::Markers &m : qAsConst(choices.markerChoices)) {
        new QListWidgetItem(markerChoiceText(m), markerList);
    }
    // This row has no counterpart in markerChoices, so chosenRule() finds its position out of
    // range and leaves the markers unset.
    if (markerList->count() == 0)
        new QListWidgetItem(tr("No printer command suggests a marker yet."), markerList);
    // The row is kept by position: with row 2 chosen before and two choices now, row 1 becomes
    // current. The placeholder above ensures that there is at least one row.
    markerList->setCurrentRow(qMin(markerRow, markerList->count() - 1));

    ruleTree->clear();
    // One row per rule in the same order, since chosenRule() pairs them by position; sorting the
    // tree would break that. A rule that was not unchecked before starts checked.
    for (const SettingsProposal::Rule &r : qAsConst(choices.rules)) {
        auto *ruleItem = new QTreeWidgetItem(ruleTree);
        ruleItem->setText(0, r.name);
        ruleItem->setCheckState(0,
                                unchecked.contains(ruleKey(r, choices.encoding())) ? Qt::Unchecked
                                                                                   : Qt::Checked);
        ruleItem->setText(1, visibleText(r.entry.text));
        // As the rule table shows the rule after Use.
        ruleItem->setText(2, ruleDescription(r.entry.action, r.entry.replacement));
        ruleItem->setText(3, QLocale().toString(r.occurrences));
    }

    remainingList->clear();
    for (const SettingsProposal::Remaining &r : qAsConst(choices.remaining)) {
        new QListWidgetItem(tr("%1: %2 bytes in %3 commands")
                                    .arg(r.name, QLocale().toString(qlonglong(r.bytes)),
                                         QLocale().toString(r.occurrences)),
                            remainingList);
    }
    // Without any bytes the list stays empty, as no command has been looked for yet.
    if (choices.remaining.isEmpty() && !data.isEmpty())
        new QListWidgetItem(tr("Nothing: the rules clean every command found."), remainingList);
}

QByteArray SuggestSettingsDialog::chosenEncoding() const
{
    const QListWidgetItem *item = encodingList->currentItem();
    return item ? item->data(Qt::UserRole).toByteArray() : QByteArray();
}

// Builds the rule from what the lists show: the markers of the current row, and the checked
// entries in the order they were proposed.
FilterRule SuggestSettingsDialog::chosenRule() const
{
    FilterRule rule;
    const int row = markerList->currentRow();
    if (row >= 0 && row < choices.markerChoices.size())
        rule.markers = choices.markerChoices.at(row).markers;
    for (int i = 0; i < ruleTree->topLevelItemCount() && i < choices.rules.size(); ++i) {
        if (ruleTree->topLevelItem(i)->checkState(0) == Qt::Checked)
            rule.rules.append(choices.rules.at(i).entry);
    }
    return rule;
}

void SuggestSettingsDialog::use()
{
    // While choices are pending, the chosen encoding would be applied with markers and rules made
    // for another one or for older data.
    if (!isReady())
        return;
    // The lists show what is made for the chosen encoding: they are what is applied.
    WizardSettings::apply(wizard, chosenEncoding(), chosenRule());
    // Comes last: it closes the dialog, and one made by open() is deleted after that.
    accept();
}
