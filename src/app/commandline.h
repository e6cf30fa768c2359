// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QString>
#include <QStringList>

// What the command line asks of the program. Qt's own options (-platform, -style, -display...)
// are left to QApplication; --help, --version, --settings, --connect and anything unknown are
// the program's.
struct CommandLine
{
    enum Action { Run, ShowHelp, ShowVersion, Refuse };
    Action action = Run;
    // For ShowHelp: --help-all, which lists Qt's standard options too.
    bool allOptions = false;
    // --log FILE: the trace of every tarnwick.* category goes to this file as well.
    QString logFile;
    // --settings FILE: start with these settings (and their connection).
    QString settingsFile;
    // --connect tcp:ADDRESS:PORT or serial:PORT[:BAUD[:8N1]], checked: start connected there.
    QString connection;
    // For Refuse: what was wrong, one line without the program's name.
    QString error;
};

// Reads the arguments after the program name.
CommandLine parseCommandLine(const QStringList &arguments);

// The text --help prints; with allOptions (--help-all) followed by Qt's standard options.
QString commandLineHelp(const QString &programName, bool allOptions = false);
