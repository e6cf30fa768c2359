// SPDX-License-Identifier: Apache-2.0
// tarnwick-xdriver: the real-display driver of tst_xdisplay for scripts (tools/ptybench). It
// starts the same X session (Xvfb, openbox, the probe showing the wizard) and then takes one
// command per line on stdin, answering each with one line of JSON on stdout:
//   query LINE        the probe's answer to LINE (state, geom KEY, popup, table)
//   click X Y         a click at that point of the screen
//   key KEYS          xdotool key KEYS
//   type TEXT         xdotool type TEXT
//   screenshot PATH   the screen as a PNG file
// Its first line is {"display": ":N", "pid": the wizard's process id}, or {"error": why}. The
// end of its input ends the session.

#include "xsession.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>

#include <iostream>
#include <string>

namespace {

void answer(const QJsonObject &object)
{
    std::cout << QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString() << std::endl;
}

QJsonObject done(bool ok)
{
    return QJsonObject{ { "ok", ok } };
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    XSession session;
    if (!session.start()) {
        answer(QJsonObject{ { "error", session.error() } });
        return 1;
    }
    answer(QJsonObject{ { "display", session.displayName() },
                        { "pid", session.wizardProcessId() } });

    std::string input;
    while (std::getline(std::cin, input)) {
        const QString line = QString::fromStdString(input).trimmed();
        const QString command = line.section(QLatin1Char(' '), 0, 0);
        const QString rest = line.section(QLatin1Char(' '), 1);
        if (command == QLatin1String("query")) {
            answer(session.query(rest));
        } else if (command == QLatin1String("click")) {
            answer(done(session.click(QPoint(rest.section(QLatin1Char(' '), 0, 0).toInt(),
                                             rest.section(QLatin1Char(' '), 1, 1).toInt()))));
        } else if (command == QLatin1String("key")) {
            answer(done(session.xdotool(QStringList{ QStringLiteral("key") }
                                        + rest.split(QLatin1Char(' '), Qt::SkipEmptyParts))));
        } else if (command == QLatin1String("type")) {
            answer(done(session.type(rest)));
        } else if (command == QLatin1String("screenshot")) {
            answer(done(session.screenshot().save(rest, "PNG")));
        } else {
            answer(QJsonObject{ { "error", QStringLiteral("unknown command: ") + command } });
        }
    }
    return 0;
}
