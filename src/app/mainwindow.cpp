// SPDX-License-Identifier: Apache-2.0
#include "app/mainwindow.h"

#include "wizard/wizard.h"

MainWindow::MainWindow(QWidget *parent) : QMainWindow(parent)
{
    auto *wizard = new Wizard(this);
    setCentralWidget(wizard);
    wizard->start();
    connect(wizard, &Wizard::finish, this, &QWidget::close);
    setFixedSize(wizard->size());
    setContentsMargins(0, 0, 0, 0);
    // The product's name, not the program file's.
    setWindowTitle(QStringLiteral("Tarnwick"));
}

Wizard *MainWindow::wizard() const
{
    return qobject_cast<Wizard *>(centralWidget());
}
