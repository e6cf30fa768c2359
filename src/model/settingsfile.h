// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "model/connectionsettings.h"
#include "model/filterrule.h"
#include "model/settings.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>

// The settings file: what the congratulation page saves and "Load settings…" reads back. It is
// the human-readable summary followed by one line that introduces the exact settings as JSON:
//
//     Connection: TCP 127.0.0.1:9100
//     ...                                   (the summary, as shown on the page)
//
//     # Tarnwick settings 1: read back by Load settings...; keep the lines below as they are.
//     {"connection": {...}, "encoding": "UTF-8", "markers": {...}, "rules": [...]}
//
// The JSON holds the texts exactly (control characters, quotes, line breaks and any Unicode,
// JSON-escaped); a file of the JSON alone reads the same. Markers are
// {"start"|"end"|"canceled": {"text": ..., "type": "string"|"regex"} or null}, rules a list
// of {"text", "action": "linebreak"|"ignore"|"text", "replacement"}. The connection is
// {"type": "tcp", "address", "port"} or {"type": "serial", "port", "baudRate", "dataBits",
// "parity": "none"|"odd"|"even"|"mark"|"space", "stopBits", "flowControl":
// "none"|"rtscts"|"xonxoff"}, or null; a file without it (written before it was kept) reads
// as one without a connection.
class SettingsFile
{
public:
    static QByteArray write(const QString &summary, const Settings &settings);
    static QByteArray write(const QString &summary, const QByteArray &encoding,
                            const FilterRule &rule);

    struct Contents
    {
        bool ok = false;
        QString error; // why it could not be read, when not ok
        QByteArray encoding;
        FilterRule rule; // three markers, Start, End and Canceled, and the rules
        // A connection that cannot be read leaves the rest readable: it is None then, and
        // connectionProblem says why.
        ConnectionSettings connection;
        QString connectionProblem;

        Settings settings() const;
    };
    // Also with a byte order mark (UTF-8 or UTF-16) and CR LF line ends; keys it does not know
    // are ignored, a known key with a value of the wrong kind is refused, named.
    static Contents read(const QByteArray &given);

    // The JSON forms shared with tarnwick-check; texts as given (exact or in the notation).
    static QJsonObject markersObject(const QList<TransactionMarker> &markers,
                                     QString (*textForm)(const QString &) = nullptr);
    static QJsonArray rulesArray(const QList<RuleEntry> &rules,
                                 QString (*textForm)(const QString &) = nullptr);

    static const char *const Introduction;
};
