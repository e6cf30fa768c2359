// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "model/filterrule.h"
#include "model/settings.h"

#include <QByteArray>
#include <QString>

#include <functional>

class QWidget;
class Wizard;

// Puts a whole set of settings into the wizard, from a proposal, a settings file or the
// command line: into the model's one settings value, in one call, whether or not a page was
// built. The pages show what the model holds: the encoding box, the rule table, the
// connection choice and the connection pages.
class WizardSettings
{
public:
    // The encoding (unless empty) and the rule set; the connection stays.
    static void apply(Wizard *wizard, const QByteArray &encoding, const FilterRule &rule);
    // Everything; a settings value without a connection keeps the one there was, and while a
    // device is attached its connection stays the one in use.
    static void apply(Wizard *wizard, const Settings &settings);

    // Asks for a settings file and applies it; says in a message box why a file cannot be
    // read. True when settings were applied.
    static bool load(Wizard *wizard, QWidget *parent);
    // Reads the file and applies it, and lists it among the recent files. False, with the
    // reason in `problem`, when it cannot be read; `note` says what was left out (a connection
    // that could not be read), empty otherwise.
    static bool loadFile(Wizard *wizard, const QString &fileName, QString *problem,
                         QString *note = nullptr);
    // Shows the reason of a failed loadFile (or the note of one that left something out).
    static void tellLoadProblem(QWidget *parent, const QString &fileName, const QString &problem);
    static void tellLoadNote(QWidget *parent, const QString &note);

    // Goes from the welcome page through the connection page to the retrieve data page with
    // the connection the settings hold, as the user does with Next. False where there is no
    // connection or it does not open (the wizard then stays on the connection page, which
    // says why).
    static bool openConnection(Wizard *wizard);

    // Asks for a file name and writes the settings summary followed by the exact settings,
    // which load reads back. True when the file was written.
    static bool save(Wizard *wizard, QWidget *parent);

    // The connection the settings were taken with, as the summary's first line says it: the
    // one the settings hold, last opened.
    static QString connectionSummary(const Wizard *wizard);

    // Picks the file instead of the file dialog (an empty result cancels); tests use it, an
    // empty function restores the dialog.
    using OpenFileNameChooser = std::function<QString(QWidget *parent)>;
    static void setOpenFileNameChooser(const OpenFileNameChooser &chooser);
};
