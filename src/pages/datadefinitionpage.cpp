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
    // The table shows the model's rule set: settings put in before the page was built
    // (loaded or proposed) and those put in later. Edits in the table go to the model.
    showModelRule();
    connect(wizard->model(), &WizardModel::changed, table, [this](const ModelChange &change) {
        if (change.cause == ModelChange::Cause::Settings)
            showModelRule();
    });

    // Proposals and saved settings, also by keys (Alt+S, Alt+L).
    auto *suggest = new VelmoButton(tr("&Suggest settings…"), table);
    suggest->setObjectName(QStringLiteral("SuggestSettings"));
    auto *load = new VelmoButton(tr("&Load settings…"), table);
    load->setObjectName(QStringLiteral("LoadSettings"));
    // What was typed here is kept without going on to the last page (Alt+V).
    auto *save = new VelmoButton(tr("Sa&ve settings…"), table);
    save->setObjectName(QStringLiteral("SaveSettings"));
    save->setToolTip(tr("Save the encoding, markers and rules to a file"));
    for (VelmoButton *button : { suggest, load, save }) {
        button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        table->addTitleWidget(button);
    }
    connect(suggest, &QPushButton::clicked, this,
            [this] { SuggestSettingsDialog::open(this->wizard, this); });
    connect(load, &QPushButton::clicked, this,
            [this] { WizardSettings::load(this->wizard, this); });
    connect(save, &QPushButton::clicked, this,
            [this] { WizardSettings::save(this->wizard, this); });
    // A marker that does not compile, hits a limit or matches everywhere is marked where it
    // was typed; the mark goes with the next extraction that finds it working.
    // A marker that works but finds nothing in what has arrived says so in the same place.
    connect(wizard->model(), &WizardModel::changed, table, [this](const ModelChange &change) {
        const QStringList &problems = change.markerProblems;
        const WizardModel *model = this->wizard->model();
        const qint64 kept = model->data().size();
        QList<qint64> searchedInVain;
        for (int usage = MarkerUsage::Start; usage <= MarkerUsage::Canceled; ++usage) {
            const bool none = kept > 0 && problems.value(usage).isEmpty()
                    && model->markerOccurrences(MarkerUsage(usage)) == 0;
            searchedInVain << (none ? kept : -1);
        }
        table->setMarkerProblems({ problems.value(MarkerUsage::Start),
                                   problems.value(MarkerUsage::End),
                                   problems.value(MarkerUsage::Canceled) },
                                 searchedInVain);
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

void DataDefinitionPage::showModelRule()
{
    const FilterRule rule = wizard->model()->filterRule();
    // An empty rule set (nothing given yet) leaves the three empty marker rows as they are.
    if ((rule.markers.isEmpty() && rule.rules.isEmpty())
        || sameFilterRule(rule, table->filterRule()))
        return;
    table->showFilterRule(rule);
}

void DataDefinitionPage::initializePage()
{
    raw->catchUp();
}
