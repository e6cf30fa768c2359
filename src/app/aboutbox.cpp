#include "app/aboutbox.h"

#include <QMessageBox>
#include <QObject>
#include <QWidget>

void showAboutBox(QWidget *parent, const QString &name, const QString &version, const QString &year)
{
    // The box inherits its font size from the parent's own sheet.
    if (parent)
        parent->setStyleSheet(QStringLiteral("QMessageBox { font-size: 10pt }"));
    const QString notice = QObject::tr("Copyright (C) %1 Velmo Kestrix. All rights reserved.").arg(year);
    const QString versionWord = QObject::tr("Version");
    // One pass, so a '%' in any piece is shown as it stands.
    const QString text = QStringLiteral("<H3>%1 %2 %3</H3><p>%4").arg(name, versionWord, version, notice);
    QMessageBox::about(parent, name, text);
}
