// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QString>

// The help language folder ("cht" or "enu") for a locale name of the form language_COUNTRY.
QString helpLanguageFolderFor(const QString &localeName);

// The help language folder for the system locale.
QString helpLanguageFolder();

// The folder of the help pages in a language: the "help" folder beside the program when there is
// one (the build tree, a portable copy), else the installed one in the data folder, found from
// the program's own folder so the installed tree can be moved as a whole.
QString helpFolderFor(const QString &applicationDir, const QString &languageFolder);

// The same for the running program and the system locale.
QString helpFolder();
