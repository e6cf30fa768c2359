#include "pages/datadefinitionpage.h"

#include "model/wizardmodel.h"
#include "pages/connectionstateline.h"
#include "panels/filtereddatapanel.h"
#include "panels/rawdatapanel.h"
#include "ruleeditor/filterruletablewidget.h"
#include "widgets/bgwidget.h"
#include "wizard/wizard.h"

#include <QFormLayout>
#include <QHBoxLayout>

DataDefinitionPage::DataDefinitionPage(Wizard *wizard) : WizardPage(wizard)
{
    setTitle(QStringLiteral("Data Definition"));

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
    // A marker that does not compile, hits a limit or matches everywhere is marked where it
    // was typed; the mark goes with the next extraction that finds it working.
    WizardModel *model = wizard->model();
    connect(model, &WizardModel::transactionListChanged, table, [this, model] {
        table->setMarkerProblems({ model->markerProblem(Start), model->markerProblem(End),
                                   model->markerProblem(Canceled) });
    });
    connect(filtered, &FilteredDataPanel::currentIndexChanged, raw, &RawDataPanel::setCurrentIndex);
    // After an edit of the rules the raw text shows where the transaction on the right now lies
    // (connected after the model, which has cut the text anew by then).
    connect(table, &FilterRuleTableWidget::ruleChanged, raw,
            [this] { raw->revealCurrentTransaction(); });
}

QSet<WizardButtonBar::Button> DataDefinitionPage::buttons() const
{
    return { WizardButtonBar::Previous, WizardButtonBar::Next };
}

void DataDefinitionPage::initializePage()
{
    raw->catchUp();
}
