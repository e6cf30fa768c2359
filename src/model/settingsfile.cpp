// SPDX-License-Identifier: Apache-2.0
#include "model/settingsfile.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTextCodec>

namespace {

const char *const markerKeys[] = { "start", "end", "canceled" };

QString tr(const char *text)
{
    return QCoreApplication::translate("SettingsFile", text);
}

QString exact(const QString &text)
{
    return text;
}

QString actionName(int action)
{
    switch (action) {
    case RuleAction::Linebreak:
        return QStringLiteral("linebreak");
    case RuleAction::Ignore:
        return QStringLiteral("ignore");
    default:
        return QStringLiteral("text");
    }
}

// Null or missing (a file written before the connection was kept) is no connection; anything
// else that is not one is left out with the reason, and the rest of the file still reads.
void readConnection(const QJsonValue &value, SettingsFile::Contents &contents)
{
    if (value.isObject())
        contents.connection =
                ConnectionSettings::fromJson(value.toObject(), &contents.connectionProblem);
    else if (!value.isNull() && !value.isUndefined())
        contents.connectionProblem = tr("the connection is neither a connection nor null");
}

// Editors on Windows save with a byte order mark, in UTF-16 or with CR LF line ends: read as the
// same file. A CR LF cannot stand inside the JSON line (its texts escape line breaks).
QByteArray normalised(const QByteArray &bytes)
{
    QByteArray out = bytes;
    if (out.startsWith("\xff\xfe") || out.startsWith("\xfe\xff")) {
        QTextCodec *codec =
                QTextCodec::codecForName(out.startsWith("\xff\xfe") ? "UTF-16LE" : "UTF-16BE");
        out = codec->toUnicode(out.mid(2)).toUtf8();
    } else if (out.startsWith("\xef\xbb\xbf")) {
        out.remove(0, 3);
    }
    out.replace("\r\n", "\n");
    return out;
}

// A key given with a value of the wrong kind; a key left out reads as empty.
bool wrongKind(const QJsonValue &value, QJsonValue::Type wanted)
{
    return !value.isUndefined() && value.type() != wanted;
}

QString wrongKindError(const QString &key, QJsonValue::Type wanted)
{
    switch (wanted) {
    case QJsonValue::String:
        return QCoreApplication::translate("SettingsFile", "The value of \"%1\" is not a text.")
                .arg(key);
    case QJsonValue::Array:
        return QCoreApplication::translate("SettingsFile", "The value of \"%1\" is not a list.")
                .arg(key);
    default:
        return QCoreApplication::translate("SettingsFile",
                                           "The value of \"%1\" is not a set of keys.")
                .arg(key);
    }
}

} // namespace

const char *const SettingsFile::Introduction =
        "# Tarnwick settings 1: read back by Load settings...; keep the lines below as they are.";

QJsonObject SettingsFile::markersObject(const QList<TransactionMarker> &markers,
                                        QString (*textForm)(const QString &))
{
    if (!textForm)
        textForm = exact;
    QJsonObject object;
    for (int usage = MarkerUsage::Start; usage <= MarkerUsage::Canceled; ++usage) {
        QJsonValue value(QJsonValue::Null);
        for (const TransactionMarker &m : markers) {
            if (m.usage == usage && !m.text.isEmpty()) {
                QJsonObject marker;
                marker.insert(QStringLiteral("text"), textForm(m.text));
                marker.insert(QStringLiteral("type"),
                              m.matchType == MatchType::String ? QStringLiteral("string")
                                                               : QStringLiteral("regex"));
                value = marker;
            }
        }
        object.insert(QLatin1String(markerKeys[usage]), value);
    }
    return object;
}

QJsonArray SettingsFile::rulesArray(const QList<RuleEntry> &rules,
                                    QString (*textForm)(const QString &))
{
    if (!textForm)
        textForm = exact;
    QJsonArray array;
    for (const RuleEntry &r : rules) {
        QJsonObject rule;
        rule.insert(QStringLiteral("text"), textForm(r.text));
        rule.insert(QStringLiteral("action"), actionName(r.action));
        rule.insert(QStringLiteral("replacement"),
                    r.action == RuleAction::Linebreak || r.action == RuleAction::Ignore
                            ? QString()
                            : textForm(r.replacement));
        array.append(rule);
    }
    return array;
}

QByteArray SettingsFile::write(const QString &summary, const QByteArray &encoding,
                               const FilterRule &rule)
{
    Settings settings;
    settings.encoding = encoding;
    settings.rule = rule;
    return write(summary, settings);
}

Settings SettingsFile::Contents::settings() const
{
    Settings settings;
    settings.connection = connection;
    settings.encoding = encoding;
    settings.rule = rule;
    return settings;
}

QByteArray SettingsFile::write(const QString &summary, const Settings &settings)
{
    QJsonObject object;
    if (settings.connection.kind == ConnectionSettings::None)
        object.insert(QStringLiteral("connection"), QJsonValue(QJsonValue::Null));
    else
        object.insert(QStringLiteral("connection"), settings.connection.toJson());
    object.insert(QStringLiteral("encoding"), QString::fromLatin1(settings.encoding));
    object.insert(QStringLiteral("markers"), markersObject(settings.rule.markers));
    object.insert(QStringLiteral("rules"), rulesArray(settings.rule.rules));
    QByteArray out = summary.toUtf8();
    if (!out.isEmpty() && !out.endsWith('\n'))
        out += '\n';
    if (!out.isEmpty())
        out += '\n';
    out += Introduction;
    out += '\n';
    // Qt's reader drops a U+FEFF that begins a string; escaped, it comes back.
    out += QJsonDocument(object).toJson(QJsonDocument::Compact).replace("\xef\xbb\xbf", "\\ufeff");
    out += '\n';
    return out;
}

SettingsFile::Contents SettingsFile::read(const QByteArray &given)
{
    Contents contents;
    const QByteArray bytes = normalised(given);
    // The last introduction on a line of its own: the summary before it may quote one, and
    // the JSON after it is one line in which a text's line break is escaped.
    QByteArray json = bytes;
    const QByteArray line = QByteArray(Introduction) + '\n';
    int introduction = bytes.lastIndexOf(line);
    while (introduction > 0 && bytes.at(introduction - 1) != '\n')
        introduction = bytes.lastIndexOf(line, introduction - 1);
    if (introduction >= 0)
        json = bytes.mid(introduction + line.size());
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        contents.error = introduction < 0 && !json.trimmed().startsWith('{')
                ? tr("This is not a Tarnwick settings file (its settings line is missing).")
                : tr("The settings in this file are damaged: %1.").arg(error.errorString());
        return contents;
    }
    const QJsonObject object = document.object();
    // Keys of other kinds are left to other versions and ignored; those read here must be of
    // their kind.
    const auto refuse = [&contents](const QString &key, QJsonValue::Type wanted) {
        contents.error = wrongKindError(key, wanted);
        return contents;
    };
    const QJsonValue encoding = object.value(QStringLiteral("encoding"));
    if (wrongKind(encoding, QJsonValue::String))
        return refuse(QStringLiteral("encoding"), QJsonValue::String);
    contents.encoding = encoding.toString().toLatin1();
    const QJsonValue markersValue = object.value(QStringLiteral("markers"));
    if (wrongKind(markersValue, QJsonValue::Object))
        return refuse(QStringLiteral("markers"), QJsonValue::Object);
    const QJsonObject markers = markersValue.toObject();
    for (int usage = MarkerUsage::Start; usage <= MarkerUsage::Canceled; ++usage) {
        TransactionMarker m;
        m.usage = MarkerUsage(usage);
        const QJsonValue value = markers.value(QLatin1String(markerKeys[usage]));
        if (value.isObject()) {
            const QJsonObject marker = value.toObject();
            const QString key = QStringLiteral("markers.") + QLatin1String(markerKeys[usage]);
            for (const char *field : { "text", "type" }) {
                if (wrongKind(marker.value(QLatin1String(field)), QJsonValue::String))
                    return refuse(key + QLatin1Char('.') + QLatin1String(field),
                                  QJsonValue::String);
            }
            m.text = marker.value(QStringLiteral("text")).toString();
            const QString type = marker.value(QStringLiteral("type")).toString();
            if (type != QLatin1String("string") && type != QLatin1String("regex")) {
                contents.error = tr("The %1 marker has the unknown type \"%2\".")
                                         .arg(QLatin1String(markerKeys[usage]), type);
                return contents;
            }
            m.matchType = type == QLatin1String("regex") ? MatchType::RegularExpression
                                                         : MatchType::String;
        } else if (!value.isNull() && !value.isUndefined()) {
            contents.error = tr("The %1 marker is neither a marker nor null.")
                                     .arg(QLatin1String(markerKeys[usage]));
            return contents;
        }
        contents.rule.markers.append(m);
    }
    const QJsonValue rulesValue = object.value(QStringLiteral("rules"));
    if (wrongKind(rulesValue, QJsonValue::Array))
        return refuse(QStringLiteral("rules"), QJsonValue::Array);
    const QJsonArray rules = rulesValue.toArray();
    for (int i = 0; i < rules.size(); ++i) {
        const QString key = QStringLiteral("rules[%1]").arg(i + 1);
        if (rules.at(i).type() != QJsonValue::Object)
            return refuse(key, QJsonValue::Object);
        const QJsonObject rule = rules.at(i).toObject();
        for (const char *field : { "text", "action", "replacement" }) {
            if (wrongKind(rule.value(QLatin1String(field)), QJsonValue::String))
                return refuse(key + QLatin1Char('.') + QLatin1String(field), QJsonValue::String);
        }
        RuleEntry entry;
        entry.text = rule.value(QStringLiteral("text")).toString();
        const QString action = rule.value(QStringLiteral("action")).toString();
        if (action == QLatin1String("linebreak")) {
            entry.action = RuleAction::Linebreak;
        } else if (action == QLatin1String("ignore")) {
            entry.action = RuleAction::Ignore;
        } else if (action == QLatin1String("text")) {
            entry.action = RuleAction::Text;
            entry.replacement = rule.value(QStringLiteral("replacement")).toString();
        } else {
            contents.error = tr("A rule has the unknown action \"%1\".").arg(action);
            return contents;
        }
        contents.rule.rules.append(entry);
    }
    readConnection(object.value(QStringLiteral("connection")), contents);
    contents.ok = true;
    return contents;
}
