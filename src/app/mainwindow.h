// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QMainWindow>

class Wizard;

// The fixed-size frame that holds the wizard.
class MainWindow : public QMainWindow
{
    Q_OBJECT
public:
    explicit MainWindow(QWidget *parent = nullptr);

    Wizard *wizard() const;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    bool finishing = false;
};
