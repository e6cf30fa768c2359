#include "panels/rawdatapanel.h"

#include "model/transactiontext.h"
#include "model/wizardmodel.h"
#include "panels/notation.h"
#include "wizard/wizard.h"

#include <QLabel>
#include <QTextEdit>
#include <QVBoxLayout>

RawDataPanel::RawDataPanel(Wizard *wizard, QWidget *parent)
    : BgWidget(parent)
    , wizard(wizard)
{
    auto *layout = new QVBoxLayout(this);

    title = new QLabel(QStringLiteral("Raw data"), this);
    title->setContentsMargins(8, 0, 5, 0);

    // Deliberately editable: the user may mark up the view while reading; the next refresh
    // restores the received text.
    textView = new QTextEdit(this);

    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(title, 1);
    layout->addWidget(textView, 0);

    refresh();

    WizardModel *model = wizard->model();
    connect(model, &WizardModel::dataChanged, this, [this] { refresh(); });
    // A rule change alters the transaction list without new bytes; render it at once so the
    // highlight never shows transactions that no longer exist.
    connect(model, &WizardModel::transactionListChanged, this, [this] { refresh(); });
}

void RawDataPanel::refresh()
{
    const WizardModel *model = wizard->model();
    const QList<TransactionText> transactions = model->transactionList();

    QString html;
    if (transactions.isEmpty()) {
        html = toHtmlNotation(model->decodedData());
    } else {
        for (int i = 0; i < transactions.size(); ++i) {
            const TransactionText &t = transactions.at(i);
            if (i == currentIndex)
                html += transactionHtml(t);
            else
                html += toHtmlNotation(t.leadingText + t.startMarker + t.body + t.endMarker
                                       + t.trailingText);
        }
    }
    textView->setHtml(html);
}

void RawDataPanel::setCurrentIndex(int index)
{
    currentIndex = index;
    refresh();
}

void RawDataPanel::setTextViewFixedSize(const QSize &size)
{
    textView->setFixedSize(size);
}
