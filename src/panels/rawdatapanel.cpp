#include "panels/rawdatapanel.h"

#include "model/transactiontext.h"
#include "model/wizardmodel.h"
#include "panels/notation.h"
#include "widgets/receiveddatamenu.h"
#include "wizard/wizard.h"

#include <QLabel>
#include <QTextDocument>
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
    ReceivedDataMenu::attach(textView, [model = wizard->model()] {
        return ReceivedDataMenu::Capture{model->data(), model->bytesDiscarded()};
    });

    refresh();

    WizardModel *model = wizard->model();
    connect(model, &WizardModel::dataChanged, this, [this] { refresh(); });
    // A rule change alters the transaction list without new bytes; render it at once so the
    // highlight never shows transactions that no longer exist.
    connect(model, &WizardModel::transactionListChanged, this, [this] { refresh(); });
}

void RawDataPanel::refresh()
{
    // Rendering the whole capture costs far more than anything else an arrival does; while
    // the user is on another page it waits until this one is shown again.
    for (const QWidget *w = this; !w->isWindow(); w = w->parentWidget()) {
        if (w->isHidden()) {
            pending = true;
            return;
        }
    }
    pending = false;

    const WizardModel *model = wizard->model();
    const QList<TransactionText> transactions = model->transactionList();

    QString html;
    if (transactions.isEmpty()) {
        html = toHtmlNotation(model->decodedData());
    } else {
        // The conversion works character by character, so the plain transactions before and
        // after the highlighted one are converted in one piece each instead of one by one.
        QString plain;
        for (int i = 0; i < transactions.size(); ++i) {
            const TransactionText &t = transactions.at(i);
            if (i == currentIndex) {
                html += toHtmlNotation(plain);
                plain.clear();
                html += transactionHtml(t);
            } else {
                plain += t.leadingText + t.startMarker + t.body + t.endMarker + t.trailingText;
            }
        }
        html += toHtmlNotation(plain);
    }

    // One arrival of bytes reaches this panel up to three times (new list, index announced by
    // the filtered panel, new data) with the same result; laying out a large text again costs
    // far more than comparing it. Text the user typed into the view is always replaced.
    if (html == renderedHtml && !textView->document()->isModified())
        return;
    textView->setHtml(html);
    renderedHtml = html;
}

void RawDataPanel::catchUp()
{
    if (pending)
        refresh();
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
