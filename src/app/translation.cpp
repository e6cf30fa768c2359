// SPDX-License-Identifier: Apache-2.0
#include "app/translation.h"

#include "app/helplanguage.h"
#include "app/version.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace {

// Chooses and installs the translations for a locale, one for the program's own texts and one for
// Qt's. These two pointers hold what is installed now, so that another call can replace it. Only
// the cht help folder has a translation; other locales keep the source texts.
QTranslator *ownTranslator = nullptr;
QTranslator *qtTranslator = nullptr;

void removeInstalled()
{
    // Goes through the pointers' addresses so that each is reset to null and a later call cannot
    // delete the same translator twice.
    for (QTranslator **translator : { &ownTranslator, &qtTranslator }) {
        if (*translator) {
            QCoreApplication::removeTranslator(*translator);
            delete *translator;
            *translator = nullptr;
        }
    }
}

} // namespace

QString translationResource(const QString &helpFolder)
{
    if (helpFolder != QLatin1String("cht"))
        return QString();
    // The installed file first (a newer one may have been dropped in), then the built-in one.
    QString installed = QDir::cleanPath(QCoreApplication::applicationDirPath() + QLatin1Char('/')
                                        + QStringLiteral(TARNWICK_TRANSLATIONS_FROM_BINDIR)
                                        + QStringLiteral("/tarnwick_zh_TW.qm"));
    // Without an application object the directory is empty and the path would start at the root,
    // so the built-in file is used.
    if (!QCoreApplication::applicationDirPath().isEmpty() && QFileInfo::exists(installed))
        return installed;
    return QStringLiteral(":/i18n/tarnwick_zh_TW.qm");
}

bool installTranslationsFor(const QString &localeName)
{
    // Comes before the early returns: going from zh_TW to en_GB drops the old translation although
    // nothing replaces it.
    removeInstalled();
    const QString resource = translationResource(helpLanguageFolderFor(localeName));
    if (resource.isEmpty())
        return false;

    auto *own = new QTranslator(QCoreApplication::instance());
    if (!own->load(resource)) {
        delete own;
        return false;
    }
    QCoreApplication::installTranslator(own);
    ownTranslator = own;

    // Qt's own texts come from the system's Qt translations, where installed.
    auto *qt = new QTranslator(QCoreApplication::instance());
    if (qt->load(QLocale(localeName), QStringLiteral("qtbase"), QStringLiteral("_"),
                 QLibraryInfo::location(QLibraryInfo::TranslationsPath))) {
        QCoreApplication::installTranslator(qt);
        qtTranslator = qt;
    } else {
        // Qt's texts are optional, so the result stays true without them.
        delete qt;
    }
    return true;
}

bool installTranslations()
{
    return installTranslationsFor(QLocale::system().name());
}
