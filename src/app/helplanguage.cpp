#include "app/helplanguage.h"

#include <QLocale>
#include <QMap>

namespace {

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
