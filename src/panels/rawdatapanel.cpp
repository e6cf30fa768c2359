// SPDX-License-Identifier: Apache-2.0
#include "panels/rawdatapanel.h"

#include "model/capturehistory.h"
#include "model/modelcore.h"
#include "model/transactiontext.h"
#include "panels/capturesearch.h"
#include "panels/findbar.h"
#include "panels/livetextview.h"
#include "widgets/capturefile.h"
#include "widgets/receiveddatamenu.h"
#include "wizard/wizard.h"
#include "wizard/wizardmodel.h"

#include <QLabel>
#include <QVBoxLayout>

#include <limits>

RawDataPanel::RawDataPanel(Wizard *wizard, QWidget *parent)
    : RawDataPanel(wizard->model()->core(), parent)
{
    // With "Keep a capture file" on, what the memory cap dropped is read back from the file.
    if (auto *capture = wizard->findChild<CaptureFile *>())
        showHistoryOf(capture);
}

void RawDataPanel::showHistoryOf(CaptureFile *capture)
{
    if (history)
        return;
    history = new CaptureHistory(model, this);
    auto follow = [this, capture] {
        const QString path = capture->isWriting() ? capture->filePath() : QString();
        if (path != history->lineIndex().path())
            history->setCapture(path, model->bytesReceived() - capture->bytesHandedOver());
        history->setIncomplete(capture->bytesLost() > 0);
    };
    connect(capture, &CaptureFile::stateChanged, history, follow);
    follow();
    connect(history, &CaptureHistory::changed, textView, &LiveTextView::scheduleRender);
    textView->setHistorySource(
            [h = history] {
                h->refresh();
                return int(qMin<qint64>(h->lineCount(), std::numeric_limits<int>::max() / 2));
            },
            [h = history](int line) { return h->line(line); },
            [h = history] { return h->reachesStreamStart(); });
    // Find reaches the older lines too, searched in the background.
    auto *older = new CaptureSearch(&history->lineIndex(), this);
    textView->findBar()->setHistory(
            { older, [h = history] { return h->lineCount() > 0 ? h->endByte() : 0; },
              [view = textView](qint64 line, int, int) { view->showHistoryLine(line); } });
}

RawDataPanel::RawDataPanel(const ModelCore *core, QWidget *parent) : BgWidget(parent), model(core)
{
    auto *layout = new QVBoxLayout(this);

    title = new QLabel(tr("Raw data"), this);
    title->setContentsMargins(8, 0, 5, 0);

    // Deliberately editable: the user may mark up the view while reading; the next refresh
    // restores the received text.
    textView = new LiveTextView(model, LiveTextView::ControlNames, this);
    title->setBuddy(textView);
    textView->setAccessibleName(tr("Raw data"));
    textView->setAccessibleDescription(
            tr("The received text with control characters by name and the shown transaction's "
               "markers in bold. Page Up and Page Down step through the transactions."));
    textView->setHighlightSource([this] {
        // The Start and End texts of the current transaction, where they lie in the text.
        QVector<LiveTextView::Range> ranges;
        const ModelCore *m = model;
        const QList<TransactionText> transactions = m->transactionList();
        if (currentIndex < 0 || currentIndex >= transactions.size())
            return ranges;
        const TransactionText &t = transactions.at(currentIndex);
        const int start = m->startMarkerPosition(currentIndex);
        if (start >= 0 && !t.startMarker.isEmpty())
            ranges.append({ start, t.startMarker.size() });
        const int end = m->endMarkerPosition(currentIndex);
        if (end >= 0 && !t.endMarker.isEmpty())
            ranges.append({ end, t.endMarker.size() });
        return ranges;
    });

    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The title in a row as high as the filtered panel's, whose title it lines up with.
    title->setFixedHeight(TitleRowHeight);
    layout->addWidget(title, 0);
    layout->addStretch(1);
    layout->addWidget(textView, 0);
    ReceivedDataMenu::attach(textView, [model = this->model] {
        return ReceivedDataMenu::Capture{ model->data(), model->bytesDiscarded(),
                                          model->arrivalTimesFile() };
    });

    // New text reaches the view by itself; a new transaction list (new data or a rule change)
    // may move the highlight.
    connect(model, &ModelCore::changed, this, [this] { refresh(); });
}

void RawDataPanel::refresh()
{
    textView->scheduleRender();
}

void RawDataPanel::catchUp()
{
    textView->catchUp();
}

void RawDataPanel::setCurrentIndex(int index)
{
    const bool stepped = index != currentIndex;
    currentIndex = index;
    // Stepping to another transaction shows where it lies in the raw text.
    if (stepped)
        revealCurrentTransaction();
    else
        refresh();
}

void RawDataPanel::followCurrentIndex(int index)
{
    // The newest transaction, taken up as it arrives: the view follows the end by itself, or
    // stays where the reader scrolled.
    currentIndex = index;
    refresh();
}

void RawDataPanel::revealCurrentTransaction()
{
    if (currentIndex >= 0 && currentIndex < model->transactionList().size()) {
        int position = model->startMarkerPosition(currentIndex);
        if (position < 0)
            position = model->transactionPosition(currentIndex);
        if (position >= 0)
            textView->revealTextPosition(position);
    }
    refresh();
}

void RawDataPanel::setTextViewFixedSize(const QSize &size)
{
    textView->setFixedSize(size);
}
