// SPDX-License-Identifier: Apache-2.0
#include "app/aboutbox.h"

#include <QMessageBox>
#include <QObject>
#include <QWidget>

void showAboutBox(QWidget *parent, const QString &name, const QString &version, const QString &year)
{
    // The box takes its font size from the parent's own sheet. The theme's QWidget rule
    // matches the box's label directly, so the label needs a rule of its own to get 10 pt.
    if (parent)
        parent->setStyleSheet(
                QStringLiteral("QMessageBox, QMessageBox QLabel { font-size: 10pt }"));
    const QString notice =
            QObject::tr("Copyright (C) %1 Velmo Kestrix. All rights reserved.").arg(year);
    const QString versionWord = QObject::tr("Version");
    // One pass, so a '%' in any piece is shown as it stands.
    const QString text =
            QStringLiteral("<H3>%1 %2 %3</H3><p>%4").arg(name, versionWord, version, notice);
    QMessageBox::about(parent, name, text);
}
