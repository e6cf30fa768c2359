// SPDX-License-Identifier: Apache-2.0
#include "model/settingsfile.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTextCodec>

#include <initializer_list>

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
        contents.connectionProblem = QCoreApplication::translate(
                "SettingsFile", "the connection is neither a connection nor null");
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

// The JSON of the file: what follows the last introduction on a line of its own, or the whole
// file where there is none; `introduction` is where that line begins, or -1.
QByteArray settingsLine(const QByteArray &bytes, int *introduction)
{
    // The last introduction on a line of its own: the summary before it may quote one, and
    // the JSON after it is one line in which a text's line break is escaped.
    const QByteArray line = QByteArray(SettingsFile::Introduction) + '\n';
    int at = bytes.lastIndexOf(line);
    while (at > 0 && bytes.at(at - 1) != '\n')
        at = bytes.lastIndexOf(line, at - 1);
    *introduction = at;
    return at >= 0 ? bytes.mid(at + line.size()) : bytes;
}

// The contents refused for a key whose value is of the wrong kind.
SettingsFile::Contents &refused(SettingsFile::Contents &contents, const QString &key,
                                QJsonValue::Type wanted)
{
    contents.error = wrongKindError(key, wanted);
    return contents;
}

// Whether each of the fields of the object, given, is a text; if not, the contents say which.
bool textFields(const QJsonObject &object, const QString &key,
                std::initializer_list<const char *> fields, SettingsFile::Contents &contents)
{
    for (const char *field : fields) {
        if (wrongKind(object.value(QLatin1String(field)), QJsonValue::String)) {
            refused(contents, key + QLatin1Char('.') + QLatin1String(field), QJsonValue::String);
            return false;
        }
    }
    return true;
}

// One marker of the markers object: null or missing is no marker.
bool readMarker(const QJsonValue &value, int usage, TransactionMarker &m,
                SettingsFile::Contents &contents)
{
    if (value.isObject()) {
        const QJsonObject marker = value.toObject();
        const QString key = QStringLiteral("markers.") + QLatin1String(markerKeys[usage]);
        if (!textFields(marker, key, { "text", "type" }, contents))
            return false;
        m.text = marker.value(QStringLiteral("text")).toString();
        const QString type = marker.value(QStringLiteral("type")).toString();
        if (type != QLatin1String("string") && type != QLatin1String("regex")) {
            contents.error = QCoreApplication::translate(
                                     "SettingsFile", "The %1 marker has the unknown type \"%2\".")
                                     .arg(QLatin1String(markerKeys[usage]), type);
            return false;
        }
        m.matchType =
                type == QLatin1String("regex") ? MatchType::RegularExpression : MatchType::String;
    } else if (!value.isNull() && !value.isUndefined()) {
        contents.error = QCoreApplication::translate("SettingsFile",
                                                     "The %1 marker is neither a marker nor null.")
                                 .arg(QLatin1String(markerKeys[usage]));
        return false;
    }
    return true;
}

bool readMarkers(const QJsonValue &markersValue, SettingsFile::Contents &contents)
{
    if (wrongKind(markersValue, QJsonValue::Object)) {
        refused(contents, QStringLiteral("markers"), QJsonValue::Object);
        return false;
    }
    const QJsonObject markers = markersValue.toObject();
    for (int usage = MarkerUsage::Start; usage <= MarkerUsage::Canceled; ++usage) {
        TransactionMarker m;
        m.usage = MarkerUsage(usage);
        if (!readMarker(markers.value(QLatin1String(markerKeys[usage])), usage, m, contents))
            return false;
        contents.rule.markers.append(m);
    }
    return true;
}

// One rule of the rules list, the `number`th.
bool readRule(const QJsonValue &value, int number, RuleEntry &entry,
              SettingsFile::Contents &contents)
{
    const QString key = QStringLiteral("rules[%1]").arg(number);
    if (value.type() != QJsonValue::Object) {
        refused(contents, key, QJsonValue::Object);
        return false;
    }
    const QJsonObject rule = value.toObject();
    if (!textFields(rule, key, { "text", "action", "replacement" }, contents))
        return false;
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
        contents.error =
                QCoreApplication::translate("SettingsFile", "A rule has the unknown action \"%1\".")
                        .arg(action);
        return false;
    }
    return true;
}

bool readRules(const QJsonValue &rulesValue, SettingsFile::Contents &contents)
{
    if (wrongKind(rulesValue, QJsonValue::Array)) {
        refused(contents, QStringLiteral("rules"), QJsonValue::Array);
        return false;
    }
    const QJsonArray rules = rulesValue.toArray();
    for (int i = 0; i < rules.size(); ++i) {
        RuleEntry entry;
        if (!readRule(rules.at(i), i + 1, entry, contents))
            return false;
        contents.rule.rules.append(entry);
    }
    return true;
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
    int introduction = -1;
    const QByteArray json = settingsLine(bytes, &introduction);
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
    const QJsonValue encoding = object.value(QStringLiteral("encoding"));
    if (wrongKind(encoding, QJsonValue::String))
        return refused(contents, QStringLiteral("encoding"), QJsonValue::String);
    contents.encoding = encoding.toString().toLatin1();
    if (!readMarkers(object.value(QStringLiteral("markers")), contents))
        return contents;
    if (!readRules(object.value(QStringLiteral("rules")), contents))
        return contents;
    readConnection(object.value(QStringLiteral("connection")), contents);
    contents.ok = true;
    return contents;
}
