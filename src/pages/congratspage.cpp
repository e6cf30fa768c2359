// SPDX-License-Identifier: Apache-2.0
#include "pages/congratspage.h"

#include "wizard/wizardmodel.h"
#include "model/settingssummary.h"
#include "pages/wizardsettings.h"
#include "widgets/bgwidget.h"
#include "widgets/velmobutton.h"
#include "wizard/wizard.h"

#include <QApplication>
#include <QClipboard>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

CongratsPage::CongratsPage(Wizard *wizard) : WizardPage(wizard)
{
    setTitle(tr("Congratulations"));
    addDescription(tr("Your Transaction Device is compatible with Velmo Kestrix."));
    addDescription(tr("Enter these settings on the Velmo Kestrix server. "
                      "Copy them or save them to a file to take them along."));

    auto *background = new BgWidget(this);
    auto *layout = new QVBoxLayout(background);

    summaryView = new QPlainTextEdit(background);
    summaryView->setObjectName(QStringLiteral("SettingsSummary"));
    summaryView->setReadOnly(true);
    // Long patterns scroll sideways rather than wrap, so each line stays one setting.
    summaryView->setLineWrapMode(QPlainTextEdit::NoWrap);
    summaryView->setAccessibleName(tr("Settings summary"));
    summaryView->setAccessibleDescription(
            tr("The confirmed connection, encoding, markers and rules, one per line"));

    auto *buttonRow = new QHBoxLayout;
    copyButton = new VelmoButton(tr("Copy"), background);
    saveButton = new VelmoButton(tr("Save…"), background);
    buttonRow->addStretch(1);
    buttonRow->addWidget(copyButton);
    buttonRow->addSpacing(10);
    buttonRow->addWidget(saveButton);

    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(10);
    layout->addWidget(summaryView);
    layout->addLayout(buttonRow);
    formLayout()->addRow(background);

    summaryView->setFixedSize(740, 320);
    for (VelmoButton *button : { copyButton, saveButton }) {
        button->setFixedWidth(100);
        // Unlike the bar's buttons these take the focus; Return or Space presses them.
        button->setFocusPolicy(Qt::StrongFocus);
        button->setAutoDefault(true);
    }
    copyButton->setShortcut(QKeySequence(int(Qt::ALT) | int(Qt::Key_C)));
    saveButton->setShortcut(QKeySequence::Save);
    copyButton->setToolTip(tr("Copy the settings to the clipboard (%1)")
                                   .arg(copyButton->shortcut().toString(QKeySequence::NativeText)));
    saveButton->setToolTip(tr("Save the settings to a file (%1)")
                                   .arg(saveButton->shortcut().toString(QKeySequence::NativeText)));
    copyButton->setAccessibleDescription(copyButton->toolTip());
    saveButton->setAccessibleDescription(saveButton->toolTip());

    connect(copyButton, &QPushButton::clicked, this, &CongratsPage::copySummary);
    connect(saveButton, &QPushButton::clicked, this, &CongratsPage::saveSummary);
}

QSet<WizardButtonBar::Button> CongratsPage::buttons() const
{
    return { WizardButtonBar::Finish };
}

void CongratsPage::initializePage()
{
    // Built anew each time: the user may have gone back and changed the rules since.
    const WizardModel *model = wizard->model();
    summaryText = settingsSummary(connectionSummary(), model->encoding(), model->filterRule());
    // The view shows the lines without the final line break, so no empty line sits below them.
    summaryView->setPlainText(summaryText.chopped(summaryText.endsWith(QLatin1Char('\n')) ? 1 : 0));
}

QString CongratsPage::summary() const
{
    return summaryText;
}

QString CongratsPage::connectionSummary() const
{
    return WizardSettings::connectionSummary(wizard);
}

void CongratsPage::copySummary()
{
    QApplication::clipboard()->setText(summary());
}

void CongratsPage::saveSummary()
{
    // The summary to read, followed by the exact settings that Load settings… reads back.
    WizardSettings::save(wizard, window());
}
