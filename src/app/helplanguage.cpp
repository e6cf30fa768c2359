// SPDX-License-Identifier: Apache-2.0
#include "app/helplanguage.h"

#include "app/version.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QMap>

namespace {

// Finds the help pages for a locale in two steps: the locale name is mapped to a language folder,
// and that folder is appended to a help root found from the program's directory. The functions
// without arguments only feed in the system locale and the running program's directory, so the
// other two work on given values.
const QString fallbackFolder = QStringLiteral("enu");

// Keys are compared whole first, then as prefixes in ascending order, so "en_GB" finds "en".
const QMap<QString, QString> &languageTable()
{
    static const QMap<QString, QString> table{
        { QStringLiteral("zh_TW"), QStringLiteral("cht") },
        { QStringLiteral("en"), QStringLiteral("enu") },
    };
    return table;
}

} // namespace

QString helpLanguageFolderFor(const QString &localeName)
{
    const QMap<QString, QString> &table = languageTable();
    const auto exact = table.constFind(localeName);
    if (exact != table.constEnd())
        return exact.value();
    // zh_CN starts with neither zh_TW nor en, so it ends at the fallback, enu.
    for (auto it = table.constBegin(); it != table.constEnd(); ++it) {
        if (localeName.startsWith(it.key(), Qt::CaseSensitive))
            return it.value();
    }
    return fallbackFolder;
}

QString helpLanguageFolder()
{
    return helpLanguageFolderFor(QLocale::system().name());
}

QString helpFolderFor(const QString &applicationDir, const QString &languageFolder)
{
    const QString beside = applicationDir + QStringLiteral("/help");
    if (QFileInfo(beside).isDir())
        return beside + QLatin1Char('/') + languageFolder;
    const QString installed = QDir::cleanPath(applicationDir + QLatin1Char('/')
                                              + QStringLiteral(TARNWICK_HELP_FROM_BINDIR));
    if (QFileInfo(installed).isDir())
        return installed + QLatin1Char('/') + languageFolder;
    // With neither root present the result still names the one beside the program, so the folder
    // may not exist.
    return beside + QLatin1Char('/') + languageFolder;
}

QString helpFolder()
{
    return helpFolderFor(QCoreApplication::applicationDirPath(), helpLanguageFolder());
}
