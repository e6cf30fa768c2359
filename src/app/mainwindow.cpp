// SPDX-License-Identifier: Apache-2.0
#include "app/mainwindow.h"

#include "pages/closequestion.h"
#include "wizard/wizard.h"

#include <QCloseEvent>

MainWindow::MainWindow(QWidget *parent) : QMainWindow(parent)
{
    auto *wizard = new Wizard(this);
    setCentralWidget(wizard);
    wizard->start();
    // Finish is the user's own end, after the summary with Copy and Save; it is not asked about.
    connect(wizard, &Wizard::finish, this, [this] {
        finishing = true;
        close();
        finishing = false;
    });
    setFixedSize(wizard->size());
    setContentsMargins(0, 0, 0, 0);
    // The product's name, not the program file's.
    setWindowTitle(QStringLiteral("Tarnwick"));
}

Wizard *MainWindow::wizard() const
{
    return qobject_cast<Wizard *>(centralWidget());
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // Closed by the window manager or its keys with work that would be lost: asked first.
    if (!finishing && !CloseQuestion::mayClose(wizard(), this)) {
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}
