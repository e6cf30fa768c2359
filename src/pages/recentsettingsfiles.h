// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QString>
#include <QStringList>

// The settings files last saved or loaded, newest first, kept in the user's configuration
// folder (tarnwick/tarnwick.conf there). Nothing is written until a file is saved or loaded.
class RecentSettingsFiles
{
public:
    static constexpr int MaxFiles = 5;

    // The files, newest first; those that no longer exist are left out.
    static QStringList files();
    // Puts a file first (once), keeping at most MaxFiles.
    static void add(const QString &fileName);
    // Where the list is kept.
    static QString configFile();
};
