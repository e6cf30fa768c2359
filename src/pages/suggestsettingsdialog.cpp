// SPDX-License-Identifier: Apache-2.0
#include "pages/suggestsettingsdialog.h"

#include "wizard/wizardmodel.h"
#include "pages/retrievedatapage.h"
#include "pages/wizardsettings.h"
#include "model/notation.h"
#include "wizard/wizard.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Proposals are made again at most this often while data arrive.
constexpr int RefreshDelayMs = 500;

// The notation, and characters it cannot show (C1 controls, format characters) as code points.
QString shown(const QString &text)
{
    QString out;
    const QString notation = toNotation(text);
    for (const QChar c : notation) {
        if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format)
            out += QStringLiteral("<U+%1>").arg(QString::number(c.unicode(), 16).toUpper());
        else
            out += c;
    }
    return out;
}

QString markerText(const TransactionMarker &m)
{
    if (m.text.isEmpty())
        return SuggestSettingsDialog::tr("none");
    return m.matchType == MatchType::String
            ? SuggestSettingsDialog::tr("\"%1\"").arg(shown(m.text))
            : SuggestSettingsDialog::tr("\"%1\" (regular expression)").arg(shown(m.text));
}

QString actionText(const RuleEntry &r)
{
    switch (r.action) {
    case RuleAction::Linebreak:
        return SuggestSettingsDialog::tr("line break");
    case RuleAction::Ignore:
        return SuggestSettingsDialog::tr("ignore");
    default:
        return SuggestSettingsDialog::tr("as \"%1\"").arg(r.replacement);
    }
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
    // Both quote what was received.
    statusLabel->setTextFormat(Qt::PlainText);

    encodingList = new QListWidget(this);
    encodingList->setObjectName(QStringLiteral("SuggestedEncodings"));
    encodingList->setAccessibleName(tr("Encodings, best first"));
    encodingList->setFixedHeight(64);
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
    const WizardModel *model = wizard->model();
    const QByteArray data = model->data();
    // The choices survive a refresh where they still exist.
    const QByteArray encoding = chosenEncoding();
    const int markerRow = qMax(0, markerList->currentRow());
    QStringList unchecked;
    for (int i = 0; i < ruleTree->topLevelItemCount(); ++i) {
        if (ruleTree->topLevelItem(i)->checkState(0) == Qt::Unchecked)
            unchecked << ruleTree->topLevelItem(i)->data(0, Qt::UserRole).toString();
    }

    current = SettingsProposal::propose(data, RetrieveDataPage::availableEncodings());
    statusLabel->setText(
            data.isEmpty() ? tr("Nothing has been received yet. Make a transaction on the "
                                "device; the proposals follow the data as they arrive.")
                           : tr("Proposed from the %1 bytes received so far, in the %2 command "
                                "set. Choose, then press Use; everything can still be edited.")
                                     .arg(QLocale().toString(qlonglong(data.size())),
                                          current.dialect == PrinterCommands::StarLine
                                                  ? tr("Star Line mode")
                                                  : tr("ESC/POS")));

    encodingList->clear();
    for (int i = 0; i < current.encodings.size() && i < 3; ++i) {
        const SettingsProposal::Encoding &e = current.encodings.at(i);
        auto *item = new QListWidgetItem(tr("%1 (%2%)  %3")
                                                 .arg(QString::fromLatin1(e.name))
                                                 .arg(qRound(e.score * 100))
                                                 .arg(shown(e.sample)),
                                         encodingList);
        item->setData(Qt::UserRole, e.name);
    }
    int encodingRow = 0;
    for (int i = 0; i < encodingList->count(); ++i) {
        if (encodingList->item(i)->data(Qt::UserRole).toByteArray() == encoding)
            encodingRow = i;
    }
    encodingList->setCurrentRow(encodingRow);
    QStringList warnings;
    for (const QString &w : { current.codePageWarning, current.doubleEncodingHint }) {
        if (!w.isEmpty())
            warnings << w;
    }
    warningLabel->setText(warnings.join(QLatin1Char('\n')));
    warningLabel->setVisible(!warnings.isEmpty());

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
    for (const SettingsProposal::Rule &r : qAsConst(current.rules)) {
        auto *item = new QTreeWidgetItem(ruleTree);
        item->setText(0, r.name);
        item->setData(0, Qt::UserRole, QString(r.name + QLatin1Char('\n') + r.entry.text));
        item->setCheckState(0,
                            unchecked.contains(item->data(0, Qt::UserRole).toString())
                                    ? Qt::Unchecked
                                    : Qt::Checked);
        item->setText(1, shown(r.entry.text));
        item->setText(2, actionText(r.entry));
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
    // Rules were made for the best encoding's decoding; another choice is proposed afresh.
    const QByteArray encoding = chosenEncoding();
    FilterRule rule = chosenRule();
    if (!encoding.isEmpty() && encoding != current.encoding()) {
        const SettingsProposal again = SettingsProposal::propose(
                wizard->model()->data(), RetrieveDataPage::availableEncodings(), encoding);
        rule.rules = again.filterRule().rules;
        const int row = qBound(0, markerList->currentRow(), again.markerChoices.size() - 1);
        if (!again.markerChoices.isEmpty())
            rule.markers = again.markerChoices.at(row).markers;
    }
    WizardSettings::apply(wizard, encoding, rule);
    accept();
}
