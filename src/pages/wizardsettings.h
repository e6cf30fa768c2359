// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "model/filterrule.h"

#include <QByteArray>
#include <QString>

#include <functional>

class QWidget;
class Wizard;

// Puts a whole set of settings into the wizard, from a proposal or a settings file: the encoding
// into the model and the retrieve data page's box, the markers and rules into the model and the
// data definition page's table, where the user can still edit them.
class WizardSettings
{
public:
    static void apply(Wizard *wizard, const QByteArray &encoding, const FilterRule &rule);

    // Asks for a settings file and applies it; says in a message box why a file cannot be
    // read. True when settings were applied.
    static bool load(Wizard *wizard, QWidget *parent);

    // Asks for a file name and writes the settings summary followed by the exact settings,
    // which load reads back. True when the file was written.
    static bool save(Wizard *wizard, QWidget *parent);

    // The connection the settings were taken with, as the summary's first line says it: the
    // connection page passed last on the way to where the wizard is.
    static QString connectionSummary(const Wizard *wizard);

    // Picks the file instead of the file dialog (an empty result cancels); tests use it, an
    // empty function restores the dialog.
    using OpenFileNameChooser = std::function<QString(QWidget *parent)>;
    static void setOpenFileNameChooser(const OpenFileNameChooser &chooser);
};
