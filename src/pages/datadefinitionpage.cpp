// SPDX-License-Identifier: Apache-2.0
#include "pages/datadefinitionpage.h"

#include "pages/connectionstateline.h"
#include "pages/suggestsettingsdialog.h"
#include "pages/wizardsettings.h"
#include "wizard/wizardmodel.h"
#include "panels/filtereddatapanel.h"
#include "panels/rawdatapanel.h"
#include "ruleeditor/filterruletablewidget.h"
#include "widgets/bgwidget.h"
#include "widgets/velmobutton.h"
#include "wizard/wizard.h"

#include <QFormLayout>
#include <QHBoxLayout>

DataDefinitionPage::DataDefinitionPage(Wizard *wizard) : WizardPage(wizard)
{
    setTitle(tr("Data Definition"));

    auto *background = new BgWidget(this);
    table = new FilterRuleTableWidget(this);

    raw = new RawDataPanel(wizard, background);
    raw->setFixedSize(360, 219);
    raw->setTextViewFixedSize(QSize(360, 181));

    filtered = new FilteredDataPanel(wizard, background);
    filtered->setFixedSize(360, 219);
    filtered->setTextViewFixedSize(QSize(360, 181));

    auto *panels = new QHBoxLayout(background);
    formLayout()->addRow(table);
    panels->setSpacing(20);
    panels->setContentsMargins(10, 10, 10, 10);
    panels->addWidget(raw, 1);
    panels->addWidget(filtered, 1);
    formLayout()->addRow(background);
    // The device may die while the user works here: its state stays in sight.
    auto *stateLine = new ConnectionStateLine(wizard, this);
    stateLine->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    stateLine->setContentsMargins(10, 0, 10, 0);
    formLayout()->addRow(stateLine);

    connect(table, &FilterRuleTableWidget::ruleChanged, wizard->model(),
            &WizardModel::setFilterRule);
    // Settings put into the wizard before this page was built (loaded or proposed) show here.
    if (!wizard->model()->filterRule().markers.isEmpty()
        || !wizard->model()->filterRule().rules.isEmpty())
        table->setFilterRule(wizard->model()->filterRule());

    // Proposals and saved settings, also by keys (Alt+S, Alt+L).
    auto *suggest = new VelmoButton(tr("&Suggest settings…"), table);
    suggest->setObjectName(QStringLiteral("SuggestSettings"));
    auto *load = new VelmoButton(tr("&Load settings…"), table);
    load->setObjectName(QStringLiteral("LoadSettings"));
    for (VelmoButton *button : { suggest, load }) {
        button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        button->setFixedHeight(24);
        table->addTitleWidget(button);
    }
    connect(suggest, &QPushButton::clicked, this,
            [this] { SuggestSettingsDialog::open(this->wizard, this); });
    connect(load, &QPushButton::clicked, this,
            [this] { WizardSettings::load(this->wizard, this); });
    // A marker that does not compile, hits a limit or matches everywhere is marked where it
    // was typed; the mark goes with the next extraction that finds it working.
    connect(wizard->model(), &WizardModel::changed, table, [this](const ModelChange &change) {
        const QStringList &problems = change.markerProblems;
        table->setMarkerProblems({ problems.value(MarkerUsage::Start),
                                   problems.value(MarkerUsage::End),
                                   problems.value(MarkerUsage::Canceled) });
    });
    // Those of settings put in before this page was built are marked from the start.
    const WizardModel *model = wizard->model();
    table->setMarkerProblems({ model->markerProblem(MarkerUsage::Start),
                               model->markerProblem(MarkerUsage::End),
                               model->markerProblem(MarkerUsage::Canceled) });
    connect(filtered, &FilteredDataPanel::currentIndexChanged, raw, [this](int index) {
        if (filtered->isFollowingNewest())
            raw->followCurrentIndex(index);
        else
            raw->setCurrentIndex(index);
    });
    // After an edit of the rules the raw text shows where the transaction on the right now lies.
    connect(wizard->model(), &WizardModel::changed, raw, [this](const ModelChange &change) {
        if (change.cause == ModelChange::Cause::Rules)
            raw->revealCurrentTransaction();
    });
}

QSet<WizardButtonBar::Button> DataDefinitionPage::buttons() const
{
    return { WizardButtonBar::Previous, WizardButtonBar::Next };
}

bool DataDefinitionPage::focusOnArrival()
{
    table->focusTable();
    return true;
}

void DataDefinitionPage::showFilterRule(const FilterRule &rule)
{
    table->setFilterRule(rule);
}

void DataDefinitionPage::initializePage()
{
    raw->catchUp();
}
