// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QString>

// Installs the interface translation for the language the help is shown in (the same locale
// rule): the program's own texts and Qt's standard ones (dialog buttons, context menus) when the
// system has them. An English locale installs nothing. Calling it again replaces what an
// earlier call installed. Returns whether the program's own translation was installed.
bool installTranslationsFor(const QString &localeName);

// The same for the system locale.
bool installTranslations();

// The embedded translation file for a help language folder; empty when the texts stay English.
QString translationResource(const QString &helpFolder);
