// SPDX-License-Identifier: Apache-2.0
#include "app/commandline.h"

#include "model/connectionsettings.h"

#include <QCoreApplication>

namespace {

// QApplication's standard options, as its documentation and the X11 platform list them. Those
// taking a value take the next argument (or the value after '='). Both one and two leading
// dashes are accepted, as Qt does.
const QStringList &qtOptionsWithValue()
{
    // Names stand without their dashes because the parser strips one or two before looking them
    // up. The help prints this same list, so an entry added here is both accepted and listed. The
    // static is built on the first call, which keeps the returned reference valid afterwards.
    static const QStringList options{
        QStringLiteral("platform"),
        QStringLiteral("platformpluginpath"),
        QStringLiteral("platformtheme"),
        QStringLiteral("plugin"),
        QStringLiteral("qwindowgeometry"),
        QStringLiteral("qwindowicon"),
        QStringLiteral("qwindowtitle"),
        QStringLiteral("style"),
        QStringLiteral("stylesheet"),
        QStringLiteral("session"),
        QStringLiteral("display"),
        QStringLiteral("geometry"),
        QStringLiteral("name"),
        QStringLiteral("title"),
        QStringLiteral("qmljsdebugger"),
        QStringLiteral("visual"),
    };
    return options;
}

// Options that stand alone. The parser takes them only without '=': "-sync" passes, while
// "-sync=1" falls through to the unknown-option refusal.
const QStringList &qtFlags()
{
    static const QStringList flags{
        QStringLiteral("reverse"), QStringLiteral("widgetcount"), QStringLiteral("nograb"),
        QStringLiteral("dograb"),  QStringLiteral("sync"),
    };
    return flags;
}

} // namespace

// Walks the arguments once from left to right, and the first one that asks for help or version, or
// that is wrong, ends the walk. So "--help --bogus" shows the help, but "--bogus --help" is
// refused. The list must not hold the program name, which would be refused as an unexpected
// argument. When --log, --settings or --connect is repeated, the last value stays.
CommandLine parseCommandLine(const QStringList &arguments)
{
    CommandLine result;
    for (int i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        if (argument == QLatin1String("--help") || argument == QLatin1String("-h")
            || argument == QLatin1String("--help-all")) {
            result.action = CommandLine::ShowHelp;
            result.allOptions = argument == QLatin1String("--help-all");
            return result;
        }
        if (argument == QLatin1String("--version") || argument == QLatin1String("-v")) {
            result.action = CommandLine::ShowVersion;
            return result;
        }
        // A lone "-" and an empty argument are refused here too; past this point the argument
        // starts with a dash and has something after it.
        if (!argument.startsWith(QLatin1Char('-')) || argument == QLatin1String("-")) {
            result.action = CommandLine::Refuse;
            result.error = QCoreApplication::translate("CommandLine", "unexpected argument '%1'")
                                   .arg(argument);
            return result;
        }
        if (argument == QLatin1String("--log") || argument.startsWith(QLatin1String("--log="))) {
            // "--log" is 5 characters long, so anything longer is the "--log=" form, whose value
            // starts at index 6: "--log=a.txt" gives "a.txt", and "--log=" gives an empty name.
            const bool inline_ = argument.size() > 5;
            if (!inline_ && i + 1 >= arguments.size()) {
                result.action = CommandLine::Refuse;
                result.error =
                        QCoreApplication::translate("CommandLine", "option '%1' needs a value")
                                .arg(argument);
                return result;
            }
            // Taking the next argument also moves the index past it, whatever it looks like: in
            // "--log --help" the file name is "--help".
            result.logFile = inline_ ? argument.mid(6) : arguments.at(++i);
            continue;
        }
        QString name = argument.mid(argument.startsWith(QLatin1String("--")) ? 2 : 1);
        // Only the first '=' separates name from value, so a value may contain further ones. A
        // trailing '=' still counts as having a value, an empty one.
        const int equals = name.indexOf(QLatin1Char('='));
        const bool hasValue = equals >= 0;
        if (hasValue)
            name.truncate(equals);
        // These two need both dashes; "-settings" matches nothing below and ends as an unknown
        // option.
        if (argument.startsWith(QLatin1String("--"))
            && (name == QLatin1String("settings") || name == QLatin1String("connect"))) {
            // Skips the dashes, the name and the '=': for "--settings=a.json", equals is 8 and the
            // value starts at index 11. Without '=' this holds just the name, and the next
            // argument replaces it below.
            QString value = argument.mid(2 + equals + 1);
            if (!hasValue) {
                if (i + 1 >= arguments.size()) {
                    result.action = CommandLine::Refuse;
                    result.error =
                            QCoreApplication::translate("CommandLine", "option '%1' needs a value")
                                    .arg(argument);
                    return result;
                }
                value = arguments.at(++i);
            }
            if (name == QLatin1String("settings")) {
                result.settingsFile = value;
                continue;
            }
            QString problem;
            // Parsed only for its error message, so that a malformed connection is refused here;
            // the result keeps the text itself, not the parsed settings.
            ConnectionSettings::fromText(value, &problem);
            if (!problem.isEmpty()) {
                result.action = CommandLine::Refuse;
                result.error = QStringLiteral("--connect: ") + problem;
                return result;
            }
            result.connection = value;
            continue;
        }
        if (qtFlags().contains(name) && !hasValue)
            continue;
        // Qt's options are checked but not recorded. Their separate value has to be skipped, or
        // "offscreen" in "-platform offscreen" would be refused as an unexpected argument.
        if (qtOptionsWithValue().contains(name)) {
            if (hasValue)
                continue;
            if (i + 1 < arguments.size()) {
                ++i;
                continue;
            }
            result.action = CommandLine::Refuse;
            result.error = QCoreApplication::translate("CommandLine", "option '%1' needs a value")
                                   .arg(argument);
            return result;
        }
        result.action = CommandLine::Refuse;
        result.error =
                QCoreApplication::translate("CommandLine", "unknown option '%1'").arg(argument);
        return result;
    }
    // Every argument was accepted, or there were none: the action is still the one a new
    // CommandLine starts with.
    return result;
}

QString commandLineHelp(const QString &programName, bool allOptions)
{
    // Stays empty unless all options are asked for, so the plain help ends with the exit statuses.
    QString qtOptions;
    if (allOptions) {
        qtOptions = QLatin1Char('\n')
                + QCoreApplication::translate("CommandLine", "Qt's standard options:")
                + QLatin1Char('\n');
        for (const QString &option : qtOptionsWithValue())
            qtOptions += QStringLiteral("  -%1 VALUE\n").arg(option);
        for (const QString &flag : qtFlags())
            qtOptions += QStringLiteral("  -%1\n").arg(flag);
    }
    // The program name is filled in after translation, so the lookup uses the constant text, and
    // before the Qt options are appended, so it touches only the usage text.
    return QCoreApplication::translate(
                   "CommandLine",
                   "Usage: %1 [OPTION]...\n"
                   "Checks that a Transaction Device sends its transactions in a form the Velmo\n"
                   "Kestrix server can show: connect it by serial port or TCP and follow the\n"
                   "wizard.\n"
                   "\n"
                   "  -h, --help       show this help and exit\n"
                   "      --help-all   show this help with Qt's standard options and exit\n"
                   "      --log FILE   also write a trace (connections, retries, read sizes,\n"
                   "                   memory-cap drops, marker problems) to FILE\n"
                   "  -v, --version    show the version and exit\n"
                   "  --settings FILE  start with the settings saved in FILE; with a\n"
                   "                   connection in it, connect and show the received data\n"
                   "  --connect tcp:ADDRESS:PORT\n"
                   "  --connect serial:PORT[:BAUD[:8N1[:FLOW]]]\n"
                   "                   connect to the device there at start and show the\n"
                   "                   received data (FLOW: none, rtscts or xonxoff; the\n"
                   "                   defaults are 9600 8N1 none); given with --settings,\n"
                   "                   it takes the place of the file's connection\n"
                   "\n"
                   "Qt's standard options (such as -platform, -display, -style, -reverse) are\n"
                   "accepted as well. The window needs a graphical session (X11 or Wayland).\n"
                   "\n"
                   "Exit status: 0 when the wizard ends normally, 1 when it cannot start,\n"
                   "2 for a wrong command line or a settings file that cannot be read.\n")
                   .arg(programName)
            + qtOptions;
}
