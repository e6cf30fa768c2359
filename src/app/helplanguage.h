#pragma once

#include <QString>

// The help language folder ("cht" or "enu") for a locale name of the form language_COUNTRY.
QString helpLanguageFolderFor(const QString &localeName);

// The help language folder for the system locale.
QString helpLanguageFolder();
