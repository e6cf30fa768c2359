// SPDX-License-Identifier: Apache-2.0
#include "app/helpwindowmaker.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QtGlobal>

namespace {

// Set during static initialisation by the help window's own object file, if it is linked in.
HelpWindowMaker &offered()
{
    static HelpWindowMaker maker = nullptr;
    return maker;
}

} // namespace

void offerHelpWindow(HelpWindowMaker maker)
{
    offered() = maker;
}

QWidget *makeHelpWindow(const QString &title, const QString &folder, const QString &fileName)
{
    if (!offered()) {
        qWarning("No help window is linked into this program");
        return nullptr;
    }
    return offered()(title, folder, fileName);
}

void placeWindowBeside(QWidget *window, const QWidget *anchor)
{
    // Beside the wizard where there is room, else over it, and always wholly on its screen,
    // title bar included: a window whose bottom edge is below the screen hides its scroll bar.
    QScreen *screen = anchor ? anchor->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect available = screen->availableGeometry();
    // The window manager's frame is known only once the window is on show; a guess before.
    const QRect frame = window->frameGeometry();
    const QMargins margins = window->isVisible()
            ? QMargins(window->geometry().left() - frame.left(),
                       window->geometry().top() - frame.top(),
                       frame.right() - window->geometry().right(),
                       frame.bottom() - window->geometry().bottom())
            : QMargins(8, 32, 8, 8);
    const QRect room = available.marginsRemoved(margins);
    QSize size = window->size().boundedTo(room.size());
    QPoint topLeft = room.topLeft();
    if (anchor) {
        const QRect wizard = anchor->window()->frameGeometry();
        topLeft = QPoint(wizard.right() + 1 + margins.left(), wizard.top() + margins.top());
        if (topLeft.x() + size.width() > room.right() + 1)
            topLeft.setX(wizard.left() + (wizard.width() - size.width()) / 2);
    }
    topLeft.setX(qBound(room.left(), topLeft.x(), room.right() + 1 - size.width()));
    topLeft.setY(qBound(room.top(), topLeft.y(), room.bottom() + 1 - size.height()));
    window->setGeometry(QRect(topLeft, size));
}
