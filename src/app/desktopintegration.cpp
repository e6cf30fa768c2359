// SPDX-License-Identifier: Apache-2.0
#include "app/desktopintegration.h"

#include <QGuiApplication>
#include <QIcon>

const char *const DesktopEntryName = "org.tarnwick.Tarnwick";

void enableHighDpiScaling()
{
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    // Pixmaps and style-sheet images drawn for twice the density are used where they exist.
    QCoreApplication::setAttribute(Qt::AA_UseHighDpiPixmaps);
}

void installWindowIcon()
{
    QIcon builtIn;
    for (int size : { 16, 32, 48, 64, 128, 256 })
        builtIn.addFile(
                QStringLiteral(":/icons/%1/%2.png").arg(size).arg(QLatin1String(DesktopEntryName)),
                QSize(size, size));
    QGuiApplication::setWindowIcon(QIcon::fromTheme(QLatin1String(DesktopEntryName), builtIn));
}
