// SPDX-License-Identifier: Apache-2.0
#include "app/stylesheet.h"

#include <QApplication>
#include <QFile>

namespace {

// Builds the application's look from two style sheets in the resources and one font family. Each
// sheet is cut at its first NUL byte, and one that cannot be opened adds nothing.
QString textUpToNul(const QByteArray &bytes)
{
    const int nul = bytes.indexOf('\0');
    return QString::fromUtf8(nul < 0 ? bytes : bytes.left(nul));
}

} // namespace

QString applicationStyleSheet()
{
    QFile gui(QStringLiteral(":/gui/style.qss"));
    QFile style(QStringLiteral(":/style/style.qss"));
    style.open(QIODevice::ReadOnly);
    gui.open(QIODevice::ReadOnly);
    QString text = textUpToNul(gui.readAll()) + textUpToNul(style.readAll());
    gui.close();
    style.close();
    return text;
}

void installApplicationFont(const QFont &platformDefault)
{
    QFont font = platformDefault;
    font.setFamily(QStringLiteral("Verdana"));
    QApplication::setFont(font);
}

void installApplicationTheme()
{
    // Read before the style sheet is set, so the sheet cannot affect the font passed on.
    const QFont platformDefault = QApplication::font();
    qApp->setStyleSheet(applicationStyleSheet());
    installApplicationFont(platformDefault);
}
