// SPDX-License-Identifier: Apache-2.0
#include "pages/suggestsettingsdialog.h"

#include "wizard/wizardmodel.h"
#include "model/encodings.h"
#include "pages/wizardsettings.h"
#include "model/displaytext.h"
#include "wizard/wizard.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Proposals are made again at most this often while data arrive.
constexpr int RefreshDelayMs = 500;

QString markerText(const TransactionMarker &m)
{
    if (m.text.isEmpty())
        return SuggestSettingsDialog::tr("none");
    return m.matchType == MatchType::String
            ? SuggestSettingsDialog::tr("\"%1\"").arg(visibleText(m.text))
            : SuggestSettingsDialog::tr("\"%1\" (regular expression)").arg(visibleText(m.text));
}

QLabel *heading(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

} // namespace

SuggestSettingsDialog::SuggestSettingsDialog(Wizard *wizard, QWidget *parent)
    : QDialog(parent), wizard(wizard)
{
    setObjectName(QStringLiteral("SuggestSettingsDialog"));
    setWindowTitle(tr("Suggest Settings"));
    resize(720, 540);

    statusLabel = new QLabel(this);
    statusLabel->setWordWrap(true);

    encodingList = new QListWidget(this);
    encodingList->setObjectName(QStringLiteral("SuggestedEncodings"));
    encodingList->setAccessibleName(tr("Encodings, best first"));
    encodingList->setFixedHeight(64);
    warningLabel = new QLabel(this);
    warningLabel->setObjectName(QStringLiteral("EncodingWarning"));
    warningLabel->setWordWrap(true);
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
    ruleTree->header()->setStretchLastSection(false);
    ruleTree->setColumnWidth(1, 170);
    ruleTree->setColumnWidth(2, 80);
    ruleTree->setColumnWidth(3, 50);

    remainingList = new QListWidget(this);
    remainingList->setObjectName(QStringLiteral("RemainingPayloads"));
    remainingList->setAccessibleName(tr("What the rules cannot clean"));
    remainingList->setFixedHeight(64);

    auto *buttons = new QDialogButtonBox(this);
    useButton = buttons->addButton(tr("&Use"), QDialogButtonBox::AcceptRole);
    useButton->setObjectName(QStringLiteral("UseSuggestion"));
    useButton->setDefault(true);
    buttons->addButton(QDialogButtonBox::Close);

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

    connect(encodingList, &QListWidget::currentRowChanged, this,
            &SuggestSettingsDialog::showChoices);
    connect(buttons, &QDialogButtonBox::accepted, this, &SuggestSettingsDialog::use);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    refreshTimer.setSingleShot(true);
    refreshTimer.setInterval(RefreshDelayMs);
    connect(&refreshTimer, &QTimer::timeout, this, &SuggestSettingsDialog::refresh);
    connect(wizard->model(), &WizardModel::dataChanged, this,
            &SuggestSettingsDialog::scheduleRefresh);
    refresh();
}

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
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->show();
    return dialog;
}

void SuggestSettingsDialog::scheduleRefresh()
{
    if (!refreshTimer.isActive())
        refreshTimer.start();
}

void SuggestSettingsDialog::refresh()
{
    const QByteArray data = wizard->model()->data();
    // The choices survive a refresh where they still exist.
    const QByteArray encoding = chosenEncoding();
    ranking = SettingsProposal::propose(data, availableEncodings());
    statusLabel->setText(
            data.isEmpty() ? tr("Nothing has been received yet. Make a transaction on the "
                                "device; the proposals follow the data as they arrive.")
                           : tr("Proposed from the %1 bytes received so far, in the %2 command "
                                "set. Choose, then press Use; everything can still be edited.")
                                     .arg(QLocale().toString(qlonglong(data.size())),
                                          ranking.dialect == PrinterCommands::StarLine
                                                  ? tr("Star Line mode")
                                                  : tr("ESC/POS")));

    {
        const QSignalBlocker quiet(encodingList);
        encodingList->clear();
        for (int i = 0; i < ranking.encodings.size() && i < 3; ++i) {
            const SettingsProposal::Encoding &e = ranking.encodings.at(i);
            auto *item = new QListWidgetItem(tr("%1 (%2%)  %3")
                                                     .arg(QString::fromLatin1(e.name))
                                                     .arg(qRound(e.score * 100))
                                                     .arg(visibleText(e.sample)),
                                             encodingList);
            item->setData(Qt::UserRole, e.name);
        }
        int encodingRow = 0;
        for (int i = 0; i < encodingList->count(); ++i) {
            if (encodingList->item(i)->data(Qt::UserRole).toByteArray() == encoding)
                encodingRow = i;
        }
        encodingList->setCurrentRow(encodingRow);
    }
    QStringList warnings;
    for (const QString &w : { ranking.codePageWarning, ranking.doubleEncodingHint }) {
        if (!w.isEmpty())
            warnings << w;
    }
    warningLabel->setText(warnings.join(QLatin1Char('\n')));
    warningLabel->setVisible(!warnings.isEmpty());
    showChoices();
}

// The markers and rules are made for the chosen encoding's decoding, so that the rows read as
// the rule table shows them after Use and cut as the wizard and tarnwick-check will.
void SuggestSettingsDialog::showChoices()
{
    const QByteArray data = wizard->model()->data();
    const QByteArray encoding = chosenEncoding();
    const int markerRow = qMax(0, markerList->currentRow());
    QStringList unchecked;
    for (int i = 0; i < ruleTree->topLevelItemCount(); ++i) {
        if (ruleTree->topLevelItem(i)->checkState(0) == Qt::Unchecked)
            unchecked << ruleTree->topLevelItem(i)->data(0, Qt::UserRole).toString();
    }
    current = encoding.isEmpty() || encoding == ranking.encoding()
            ? ranking
            : SettingsProposal::propose(data, availableEncodings(), encoding);

    markerList->clear();
    for (const SettingsProposal::Markers &m : qAsConst(current.markerChoices)) {
        new QListWidgetItem(tr("Start %1, End %2: %3")
                                    .arg(markerText(m.markers.value(MarkerUsage::Start)),
                                         markerText(m.markers.value(MarkerUsage::End)),
                                         m.counts.summary()),
                            markerList);
    }
    if (markerList->count() == 0)
        new QListWidgetItem(tr("No printer command suggests a marker yet."), markerList);
    markerList->setCurrentRow(qMin(markerRow, markerList->count() - 1));

    ruleTree->clear();
    // A rule is known again by its command and its place among the rules of that command, not
    // by its text: the text changes with the encoding chosen.
    QHash<QString, int> seen;
    for (const SettingsProposal::Rule &r : qAsConst(current.rules)) {
        auto *item = new QTreeWidgetItem(ruleTree);
        item->setText(0, r.name);
        item->setData(0, Qt::UserRole,
                      QString(r.name + QLatin1Char('\n') + QString::number(seen[r.name]++)));
        item->setCheckState(0,
                            unchecked.contains(item->data(0, Qt::UserRole).toString())
                                    ? Qt::Unchecked
                                    : Qt::Checked);
        item->setText(1, visibleText(r.entry.text));
        // As the rule table shows the rule after Use.
        item->setText(2, ruleDescription(r.entry.action, r.entry.replacement));
        item->setText(3, QLocale().toString(r.occurrences));
    }

    remainingList->clear();
    for (const SettingsProposal::Remaining &r : qAsConst(current.remaining)) {
        new QListWidgetItem(tr("%1: %2 bytes in %3 commands")
                                    .arg(r.name, QLocale().toString(qlonglong(r.bytes)),
                                         QLocale().toString(r.occurrences)),
                            remainingList);
    }
    if (current.remaining.isEmpty() && !data.isEmpty())
        new QListWidgetItem(tr("Nothing: the rules clean every command found."), remainingList);
    useButton->setEnabled(!current.encodings.isEmpty());
}

QByteArray SuggestSettingsDialog::chosenEncoding() const
{
    const QListWidgetItem *item = encodingList->currentItem();
    return item ? item->data(Qt::UserRole).toByteArray() : QByteArray();
}

FilterRule SuggestSettingsDialog::chosenRule() const
{
    FilterRule rule;
    const int row = markerList->currentRow();
    if (row >= 0 && row < current.markerChoices.size())
        rule.markers = current.markerChoices.at(row).markers;
    for (int i = 0; i < ruleTree->topLevelItemCount() && i < current.rules.size(); ++i) {
        if (ruleTree->topLevelItem(i)->checkState(0) == Qt::Checked)
            rule.rules.append(current.rules.at(i).entry);
    }
    return rule;
}

void SuggestSettingsDialog::use()
{
    // The rows on show were made for the chosen encoding: what they say is what is used.
    WizardSettings::apply(wizard, chosenEncoding(), chosenRule());
    accept();
}
