// SPDX-License-Identifier: Apache-2.0
#include "app/helpwindow.h"

#include "app/helpview.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QShortcut>
#include <QVBoxLayout>

HelpWindow::HelpWindow(const QString &title, const QString &folder, const QString &fileName)
    : QWidget(nullptr)
{
    // The program ends with the wizard's window; an open help window does not keep it running.
    setAttribute(Qt::WA_QuitOnClose, false);
    QFile file(QDir(folder).filePath(fileName));
    auto *layout = new QVBoxLayout(this);
    auto *view = new HelpView(folder, this);
    layout->addWidget(view);
    setWindowTitle(title);

    // A missing or unreadable file reads as nothing and leaves the page blank.
    file.open(QIODevice::ReadOnly);
    const QByteArray bytes = file.readAll();
    const QString html = QString::fromUtf8(bytes.constData()); // stops at the first NUL byte
    view->showHtml(html);
    resize(700, 500);
    // Closed by Escape, as dialogs are; it only hides and comes back as it was.
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, &QWidget::close);
}

void HelpWindow::placeBeside(const QWidget *anchor)
{
    // Beside the wizard where there is room, else over it, and always wholly on its screen,
    // title bar included: a window whose bottom edge is below the screen hides its scroll bar.
    QScreen *screen = anchor ? anchor->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect available = screen->availableGeometry();
    // The window manager's frame is known only once the window is on show; a guess before.
    const QRect frame = frameGeometry();
    const QMargins margins = isVisible()
            ? QMargins(geometry().left() - frame.left(), geometry().top() - frame.top(),
                       frame.right() - geometry().right(), frame.bottom() - geometry().bottom())
            : QMargins(8, 32, 8, 8);
    const QRect room = available.marginsRemoved(margins);
    QSize size = this->size().boundedTo(room.size());
    QPoint topLeft = room.topLeft();
    if (anchor) {
        const QRect wizard = anchor->window()->frameGeometry();
        topLeft = QPoint(wizard.right() + 1 + margins.left(), wizard.top() + margins.top());
        if (topLeft.x() + size.width() > room.right() + 1)
            topLeft.setX(wizard.left() + (wizard.width() - size.width()) / 2);
    }
    topLeft.setX(qBound(room.left(), topLeft.x(), room.right() + 1 - size.width()));
    topLeft.setY(qBound(room.top(), topLeft.y(), room.bottom() + 1 - size.height()));
    setGeometry(QRect(topLeft, size));
}
