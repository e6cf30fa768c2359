// SPDX-License-Identifier: Apache-2.0
#include "widgets/receiveddatamenu.h"

#include "panels/livetextview.h"
#include "widgets/plaintext.h"
#include "widgets/savetofile.h"

#include <QAbstractScrollArea>
#include <QDateTime>
#include <QDir>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>

namespace {

QString saveCaption()
{
    return ReceivedDataMenu::tr("Save Received Data");
}

bool hasSelection(QAbstractScrollArea *view)
{
    auto *live = qobject_cast<LiveTextView *>(view);
    return live && live->hasSelection();
}

bool hasText(QAbstractScrollArea *view)
{
    auto *live = qobject_cast<LiveTextView *>(view);
    return live && !live->isEmpty();
}

} // namespace

ReceivedDataMenu *ReceivedDataMenu::attach(QAbstractScrollArea *view, const CaptureSource &source)
{
    return new ReceivedDataMenu(view, source);
}

ReceivedDataMenu::ReceivedDataMenu(QAbstractScrollArea *view, const CaptureSource &source)
    : QObject(view), view(view), source(source)
{
    // The editors' own menus offer Cut, Paste and Undo, which mean nothing for received data.
    view->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(view, &QWidget::customContextMenuRequested, this, &ReceivedDataMenu::showMenu);
}

QMenu *ReceivedDataMenu::createMenu()
{
    auto *menu = new QMenu(view);

    QAction *copy = menu->addAction(tr("Copy"));
    copy->setShortcut(QKeySequence::Copy);
    copy->setEnabled(hasSelection(view));
    connect(copy, &QAction::triggered, view, [this] {
        if (auto *live = qobject_cast<LiveTextView *>(view))
            live->copy();
    });

    QAction *selectAll = menu->addAction(tr("Select All"));
    selectAll->setShortcut(QKeySequence::SelectAll);
    selectAll->setEnabled(hasText(view));
    connect(selectAll, &QAction::triggered, view, [this] {
        if (auto *live = qobject_cast<LiveTextView *>(view))
            live->selectAll();
    });

    auto *live = qobject_cast<LiveTextView *>(view);
    if (live && live->canShowBytes()) {
        QAction *bytes = menu->addAction(tr("Show Bytes"));
        bytes->setCheckable(true);
        bytes->setChecked(live->showsBytes());
        bytes->setShortcut(QKeySequence(QStringLiteral("Ctrl+B")));
        connect(bytes, &QAction::toggled, live, &LiveTextView::setShowBytes);
    }

    if (!source)
        return menu; // a view of text made from the data, not of the data themselves
    menu->addSeparator();
    QAction *save = menu->addAction(tr("Save Received Data…"));
    const Capture capture = source();
    save->setEnabled(!capture.bytes.isEmpty());
    // Queued: the dialogs run their own event loops, which must not delete the menu while its
    // click is still being handled.
    connect(
            save, &QAction::triggered, this, [this] { saveReceivedData(); }, Qt::QueuedConnection);
    return menu;
}

void ReceivedDataMenu::showMenu(const QPoint &pos)
{
    QMenu *menu = createMenu();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // For a scroll area the position is one in its viewport.
    menu->popup(view->viewport()->mapToGlobal(pos));
}

bool ReceivedDataMenu::saveReceivedData()
{
    if (!source)
        return false;
    // Taken once, so that bytes arriving while the dialog is open do not change what the
    // message below reports.
    const Capture capture = source();
    const QString suggested =
            QStringLiteral("capture-%1.bin")
                    .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss")));
    const QString fileName = saveToFile(view->window(), saveCaption(), suggested,
                                        tr("Captures (*.bin);;All files (*)"), capture.bytes);
    if (fileName.isEmpty())
        return false;
    if (!capture.times.isEmpty()) {
        QString reason;
        if (!writeWholeFile(fileName + QStringLiteral(".times"), capture.times, &reason))
            showPlainMessage(
                    view->window(), QMessageBox::Warning, saveCaption(),
                    tr("The arrival times could not be saved beside the capture: %1").arg(reason));
    }

    if (capture.discarded > 0) {
        const QLocale locale;
        showPlainMessage(
                view->window(), QMessageBox::Information, saveCaption(),
                tr("%1 holds the last %2 bytes received. The %3 bytes received before them "
                   "had already been discarded to limit memory use and are not in the file.")
                        .arg(QDir::toNativeSeparators(fileName),
                             locale.toString(capture.bytes.size()),
                             locale.toString(capture.discarded)));
    }
    return true;
}
