// SPDX-License-Identifier: Apache-2.0
#include "app/commandline.h"
#include "app/desktopintegration.h"
#include "app/mainwindow.h"
#include "app/screenreader.h"
#include "app/stylesheet.h"
#include "app/translation.h"
#include "app/version.h"
#include "model/connectionsettings.h"
#include "pages/wizardsettings.h"
#include "wizard/wizard.h"
#include "wizard/wizardmodel.h"
#include "panels/livetextaccessible.h"

#include <QApplication>
#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QLoggingCategory>
#include <QMutex>
#include <QFileInfo>
#include <QList>
#include <QStringList>

#include <cstdio>
#include <cstdlib>

namespace {

// Qt's messages while the application object is being made. Without a display Qt ends the
// process with a fatal message and an abort; the user gets one line of ours instead. Other
// messages are held and passed on once the application stands.
struct HeldMessage
{
    QtMsgType type;
    QByteArray file;
    int line;
    QByteArray function;
    QByteArray category;
    QString text;
};

QList<HeldMessage> heldMessages;
QtMessageHandler previousHandler = nullptr;

// Says why the window cannot open, then passes on what Qt itself said: a missing display is the
// usual cause, but a broken or missing platform plugin must not be reported as one.
void startupMessageHandler(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (type == QtFatalMsg) {
        bool noDisplay = text.contains(QLatin1String("could not connect to display"));
        for (const HeldMessage &held : qAsConst(heldMessages))
            noDisplay =
                    noDisplay || held.text.contains(QLatin1String("could not connect to display"));
        std::fputs(noDisplay ? "tarnwick: cannot open its window: no display was found. Start it "
                               "from a desktop session (DISPLAY or WAYLAND_DISPLAY set).\n"
                             : "tarnwick: cannot open its window: Qt could not start its platform "
                               "plugin; Qt's own message follows.\n",
                   stderr);
        for (const HeldMessage &held : qAsConst(heldMessages))
            std::fprintf(stderr, "%s\n", qPrintable(held.text));
        std::fprintf(stderr, "%s\n", qPrintable(text));
        std::fflush(stderr);
        std::_Exit(1);
    }
    heldMessages.append({ type, QByteArray(context.file), context.line,
                          QByteArray(context.function), QByteArray(context.category), text });
}

void passOnHeldMessages()
{
    qInstallMessageHandler(previousHandler);
    for (const HeldMessage &held : qAsConst(heldMessages)) {
        const QMessageLogContext context(
                held.file.isNull() ? nullptr : held.file.constData(), held.line,
                held.function.isNull() ? nullptr : held.function.constData(),
                held.category.isNull() ? nullptr : held.category.constData());
        qt_message_output(held.type, context, held.text);
    }
    heldMessages.clear();
}

// --log FILE: every tarnwick.* category is switched on and its lines, with the time, go to the
// file as well as wherever Qt sends them (QT_LOGGING_RULES can still narrow them).
QFile *logFile = nullptr;
QMutex logMutex;
QtMessageHandler beforeLogHandler = nullptr;

void logMessageHandler(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    {
        const QMutexLocker locker(&logMutex);
        if (logFile) {
            const QByteArray line =
                    QDateTime::currentDateTime().toString(Qt::ISODateWithMs).toUtf8() + ' '
                    + (context.category ? context.category : "default") + ": " + text.toUtf8()
                    + '\n';
            logFile->write(line);
            logFile->flush();
        }
    }
    if (type != QtDebugMsg && type != QtInfoMsg && beforeLogHandler)
        beforeLogHandler(type, context, text);
}

bool startLog(const QString &path)
{
    logFile = new QFile(path);
    if (!logFile->open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text)) {
        std::fprintf(stderr, "tarnwick: cannot write the log file %s: %s\n", qPrintable(path),
                     qPrintable(logFile->errorString()));
        delete logFile;
        logFile = nullptr;
        return false;
    }
    QLoggingCategory::setFilterRules(QStringLiteral("tarnwick.*=true"));
    beforeLogHandler = qInstallMessageHandler(logMessageHandler);
    return true;
}

// --help, --version and a refused command line need no display: a core application is enough
// to print them in the user's language.
int answerWithoutWindow(int argc, char *argv[], const CommandLine &commandLine)
{
    QCoreApplication app(argc, argv);
    installTranslations();
    const QString program = QFileInfo(QString::fromLocal8Bit(argv[0])).fileName();
    switch (commandLine.action) {
    case CommandLine::ShowHelp:
        std::fputs(commandLineHelp(program, commandLine.allOptions).toLocal8Bit().constData(),
                   stdout);
        return 0;
    case CommandLine::ShowVersion:
        std::printf("tarnwick %s\n", TARNWICK_DISPLAY_VERSION);
        return 0;
    case CommandLine::Refuse:
    case CommandLine::Run:
        break;
    }
    std::fprintf(stderr, "%s: %s\n%s\n", qPrintable(program), qPrintable(commandLine.error),
                 qPrintable(QCoreApplication::translate("CommandLine",
                                                        "Try '%1 --help' for more information.")
                                    .arg(program)));
    return 2;
}

// --settings and --connect: the settings go in before the window shows; false, with the
// reason, when the file cannot be read.
bool takeCommandLineSettings(Wizard *wizard, const CommandLine &commandLine, QString *problem)
{
    if (!commandLine.settingsFile.isEmpty()) {
        QString why;
        if (!WizardSettings::loadFile(wizard, commandLine.settingsFile, &why)) {
            *problem = QCoreApplication::translate("CommandLine",
                                                   "the settings could not be loaded from %1: %2")
                               .arg(commandLine.settingsFile, why);
            return false;
        }
    }
    if (!commandLine.connection.isEmpty()) {
        Settings settings = wizard->model()->settings();
        settings.connection = ConnectionSettings::fromText(commandLine.connection, nullptr);
        WizardSettings::apply(wizard, settings);
    }
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    const CommandLine commandLine = parseCommandLine(arguments);
    if (commandLine.action != CommandLine::Run)
        return answerWithoutWindow(argc, argv, commandLine);

    previousHandler = qInstallMessageHandler(startupMessageHandler);
    enableHighDpiScaling();
    QApplication app(argc, argv);
    passOnHeldMessages();
    if (!commandLine.logFile.isEmpty() && !startLog(commandLine.logFile))
        return 1;
    QCoreApplication::setApplicationName(QStringLiteral("tarnwick"));
    QCoreApplication::setApplicationVersion(QStringLiteral(TARNWICK_DISPLAY_VERSION));
    // Ties the window to the installed desktop entry (its icon and name on Wayland).
    QGuiApplication::setDesktopFileName(QLatin1String(DesktopEntryName));
    installWindowIcon();
    installTranslations();
    installApplicationTheme();
    LiveTextAccessible::install();
    // Decided now, while the reader that started the program is the one that reads it.
    screenReaderActiveAtStart();

    MainWindow window;
    QString problem;
    if (!takeCommandLineSettings(window.wizard(), commandLine, &problem)) {
        std::fprintf(stderr, "tarnwick: %s\n", qPrintable(problem));
        return 2;
    }
    window.show();
    // With a connection given, straight to the received data, as Next twice would go; a
    // connection that does not open leaves its page on show, saying why.
    WizardSettings::openConnection(window.wizard());
    return app.exec();
}
