// SPDX-License-Identifier: Apache-2.0
#include "pages/recentsettingsfiles.h"

#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace {

// Keeps a short list of paths in an INI file and reads it anew on each call, with no copy in
// memory; add() builds on files(), so entries whose file is gone leave the store at the next add.
const char *const Key = "recentSettingsFiles";

} // namespace

QString RecentSettingsFiles::configFile()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
            + QStringLiteral("/tarnwick/tarnwick.conf");
}

QStringList RecentSettingsFiles::files()
{
    // Reading alone creates no file.
    if (!QFileInfo::exists(configFile()))
        return {};
    const QSettings settings(configFile(), QSettings::IniFormat);
    QStringList kept;
    const QStringList listed = settings.value(QLatin1String(Key)).toStringList();
    for (const QString &file : listed) {
        if (QFileInfo(file).isFile() && !kept.contains(file) && kept.size() < MaxFiles)
            kept.append(file);
    }
    return kept;
}

void RecentSettingsFiles::add(const QString &fileName)
{
    // Stored absolute, so an entry still holds when the program is started from another folder.
    const QString path = QFileInfo(fileName).absoluteFilePath();
    QStringList list = files();
    // Removed first, so a known file moves up: adding B to A, B gives B, A.
    list.removeAll(path);
    list.prepend(path);
    while (list.size() > MaxFiles)
        list.removeLast();
    QSettings settings(configFile(), QSettings::IniFormat);
    settings.setValue(QLatin1String(Key), list);
    settings.sync();
}
