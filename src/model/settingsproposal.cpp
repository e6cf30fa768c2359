// SPDX-License-Identifier: Apache-2.0
#include "model/settingsproposal.h"

#include "model/logcategories.h"
#include "model/streamdecoder.h"

#include <QCoreApplication>
#include <QHash>
#include <QMap>
#include <QSet>
#include <QTextCodec>

#include <algorithm>
#include <memory>

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("SettingsProposal", text);
}

// The text between the commands is what the encodings are judged by; this much of it is
// enough to tell them apart and keeps the ranking fast on large captures.
constexpr int RankingSampleBytes = 64 * 1024;

// Code pages printers use that the wizard does not offer, with the names Qt knows them by.
const char *const unofferedCodePages[][2] = { { "IBM437", "CP437" },
                                              { "IBM850", "CP850" },
                                              { "IBM00858", "CP858" },
                                              { "IBM866", "CP866" },
                                              { "windows-1252", "CP1252" } };

// As the wizard decodes: the proposal's texts and rules are those its views and the checker see.
QString decode(QTextCodec *codec, const QByteArray &bytes)
{
    return StreamDecoder::decodeWhole(codec->name(), bytes);
}

bool isCjkScript(QChar::Script s)
{
    return s == QChar::Script_Han || s == QChar::Script_Hiragana || s == QChar::Script_Katakana
            || s == QChar::Script_Hangul || s == QChar::Script_Bopomofo;
}

// For the double-byte encodings: whether a character lies outside the part of the character
// set that everyday text uses (by the lead byte of its encoding). Text decoded with the wrong
// double-byte encoding is made of such characters.
bool isRareIn(QTextCodec *codec, const QByteArray &encoding, QChar c)
{
    const QByteArray encoded = codec->fromUnicode(QString(c));
    if (encoded.size() < 2)
        return false;
    const int lead = uchar(encoded.at(0));
    if (encoding == "GBK" || encoding == "EUC-CN")
        return !(lead >= 0xA1 && lead <= 0xA9) && !(lead >= 0xB0 && lead <= 0xD7);
    if (encoding == "BIG5" || encoding == "BIG5-HKSCS")
        return !(lead >= 0xA1 && lead <= 0xC6);
    if (encoding == "SHIFT-JIS")
        return !(lead >= 0x81 && lead <= 0x98);
    if (encoding == "EUC-JP")
        return !(lead >= 0xA1 && lead <= 0xCF) && lead != 0x8E;
    if (encoding == "EUC-KR")
        return !(lead >= 0xA1 && lead <= 0xC8);
    return false;
}

bool isMultiByteText(const QByteArray &encoding)
{
    return encoding == "GBK" || encoding == "EUC-CN" || encoding == "BIG5"
            || encoding == "BIG5-HKSCS" || encoding == "SHIFT-JIS" || encoding == "EUC-JP"
            || encoding == "EUC-KR";
}

double scoreOf(const QString &text, const QByteArray &encoding, QTextCodec *codec)
{
    if (text.isEmpty())
        return 0;
    double bad = 0;
    int cjk = 0;
    int kana = 0;
    QChar::Script previousScript = QChar::Script_Unknown;
    bool previousWasLetter = false;
    const bool multiByte = isMultiByteText(encoding);
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        const ushort u = c.unicode();
        if (u == QChar::ReplacementCharacter) {
            bad += 3;
            previousWasLetter = false;
            continue;
        }
        const bool control =
                (u < 32 && u != '\r' && u != '\n' && u != '\t') || (u >= 0x7f && u < 0xa0);
        if (control || c.category() == QChar::Other_NotAssigned
            || c.category() == QChar::Other_PrivateUse) {
            bad += 2;
        } else if (u == 0xa4 || u == 0xa6 || u == 0xa8 || u == 0xaf || u == 0xb4 || u == 0xb8
                   || u == 0xac || u == 0xad || u == 0xb1 || u == 0xb5 || u == 0xb6) {
            bad += 0.5; // symbols that show up where a multi-byte letter was read byte by byte
        } else if (u >= 0x2500 && u <= 0x259f) {
            bad += 1; // box drawing and blocks: what high bytes become in the DOS code pages
        } else if (u >= 0x100 && c.category() == QChar::Symbol_Other) {
            bad += 0.4; // other symbols beyond Latin-1: rare in receipts
        } else if (u >= 0x1e00 && u <= 0x1eff) {
            bad += 0.3; // dotted and Vietnamese letters: rare beside the everyday Latin ones
        }
        if (c.isLetter()) {
            const QChar::Script script = c.script();
            if (previousWasLetter && script != previousScript && script > QChar::Script_Common
                && previousScript > QChar::Script_Common
                && !(isCjkScript(script) && isCjkScript(previousScript)))
                bad += 1;
            if (multiByte && u >= 0x100 && isRareIn(codec, encoding, c))
                bad += 0.7;
            if (u >= 0xff61 && u <= 0xff9f)
                bad += 0.1; // half-width katakana: real, but what wrong decodings are full of
            if (isCjkScript(script))
                ++cjk;
            if (script == QChar::Script_Hiragana || script == QChar::Script_Katakana)
                ++kana;
            previousScript = script;
            previousWasLetter = true;
        } else {
            previousWasLetter = false;
        }
    }
    // Chinese and Japanese put no spaces between ideographs; Korean puts them between words,
    // which tells Hangul read as Han apart.
    if (multiByte && encoding != "EUC-KR") {
        for (int i = 1; i + 1 < text.size(); ++i) {
            if (text.at(i) == QLatin1Char(' ') && text.at(i - 1).script() == QChar::Script_Han
                && text.at(i + 1).script() == QChar::Script_Han)
                bad += 1;
        }
    }
    double score = qMax(0.0, 1.0 - bad / text.size());
    // Japanese is never written without kana; Han alone read as Japanese is another language.
    if ((encoding == "SHIFT-JIS" || encoding == "EUC-JP") && cjk >= 6 && kana == 0)
        score *= 0.9;
    return score;
}

struct TextStretch
{
    qint64 from;
    qint64 to;
};

// The bytes between the commands, each stretch ended by a line feed so that stretches do not
// run into one another when decoded.
QByteArray textBetween(const QByteArray &bytes, const QVector<PrinterCommand> &commands, int cap)
{
    QByteArray out;
    qint64 at = 0;
    auto take = [&](qint64 from, qint64 to) {
        if (to > from && out.size() < cap) {
            out.append(bytes.constData() + from, int(qMin<qint64>(to - from, cap - out.size())));
            out.append('\n');
        }
    };
    for (const PrinterCommand &c : commands) {
        take(at, c.offset);
        at = c.offset + c.length;
        if (out.size() >= cap)
            break;
    }
    take(at, bytes.size());
    return out;
}

QString sampleLine(const QString &text)
{
    const QStringList lines = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString &line : lines) {
        for (const QChar c : line) {
            if (c.unicode() >= 0x80)
                return line.trimmed();
        }
    }
    for (const QString &line : lines) {
        if (!line.trimmed().isEmpty())
            return line.trimmed();
    }
    return QString();
}

// The first non-empty line of the text where it comes back later (a receipt's header), and the
// last non-empty line before it comes back (its footer), when that one repeats as often; each
// with its line end, so that the markers match whole lines. Empty when there is none.
QPair<QString, QString> headerAndFooter(const QString &text)
{
    struct Line
    {
        QString text; // with its line end
        QString key; // without it and without surrounding blanks
    };
    QVector<Line> lines;
    int from = 0;
    while (from < text.size()) {
        int end = text.indexOf(QLatin1Char('\n'), from);
        end = end < 0 ? text.size() : end + 1;
        const QString line = text.mid(from, end - from);
        lines.append({ line, line.trimmed() });
        from = end;
    }
    int first = 0;
    while (first < lines.size() && lines.at(first).key.isEmpty())
        ++first;
    if (first >= lines.size() || !lines.at(first).text.endsWith(QLatin1Char('\n')))
        return {};
    int again = -1;
    int headers = 0;
    for (int i = first; i < lines.size(); ++i) {
        if (lines.at(i).text == lines.at(first).text) {
            ++headers;
            if (again < 0 && i > first)
                again = i;
        }
    }
    if (again < 0)
        return {};
    int last = again - 1;
    while (last > first && lines.at(last).key.isEmpty())
        --last;
    if (last <= first)
        return {};
    int footers = 0;
    for (const Line &line : qAsConst(lines))
        footers += line.text == lines.at(last).text;
    if (footers < headers - 1)
        return {};
    return { lines.at(first).text, lines.at(last).text };
}

TransactionMarker marker(int usage, int matchType, const QString &text)
{
    TransactionMarker m;
    m.usage = MarkerUsage(usage);
    m.matchType = MatchType(matchType);
    m.text = text;
    return m;
}

QString latin1(const char *s)
{
    return QString::fromLatin1(s);
}

} // namespace

FilterRule SettingsProposal::filterRule() const
{
    FilterRule rule;
    if (!markerChoices.isEmpty())
        rule.markers = markerChoices.first().markers;
    for (const Rule &r : rules)
        rule.rules.append(r.entry);
    return rule;
}

TransactionCounts SettingsProposal::counts() const
{
    return markerChoices.isEmpty() ? TransactionCounts() : markerChoices.first().counts;
}

double SettingsProposal::decodingScore(const QString &text, const QByteArray &encoding)
{
    QTextCodec *codec = QTextCodec::codecForName(encoding);
    return codec ? scoreOf(text, encoding, codec) : 0;
}

SettingsProposal SettingsProposal::propose(const QByteArray &bytes,
                                           const QList<QByteArray> &offered,
                                           const QByteArray &forcedEncoding)
{
    SettingsProposal p;
    p.dialect = PrinterCommands::detectDialect(bytes);
    const QVector<PrinterCommand> commands = PrinterCommands::scan(bytes, p.dialect);
    const QByteArray text = textBetween(bytes, commands, RankingSampleBytes);
    const bool hasHighBytes =
            std::any_of(text.cbegin(), text.cend(), [](char c) { return uchar(c) >= 0x80; });

    // Encodings.
    QList<Encoding> ranked;
    const QList<QByteArray> candidates =
            forcedEncoding.isEmpty() ? offered : QList<QByteArray>{ forcedEncoding };
    for (const QByteArray &name : candidates) {
        QTextCodec *codec = QTextCodec::codecForName(name);
        if (!codec)
            continue;
        Encoding e;
        e.name = name;
        const QString decoded = decode(codec, text);
        e.score = scoreOf(decoded, name, codec);
        // Valid multi-byte UTF-8 is strong evidence: text in another encoding is hardly ever
        // valid UTF-8, so it leads whatever the other scores.
        e.validUtf8 =
                name == "UTF-8" && hasHighBytes && !decoded.contains(QChar::ReplacementCharacter);
        // Wide encodings turn 8-bit text into nonsense that still decodes.
        if (name == "UTF-16" || name == "UTF-32")
            e.score *= 0.5;
        e.sample = sampleLine(decoded);
        ranked.append(e);
    }
    std::stable_sort(ranked.begin(), ranked.end(), [](const Encoding &a, const Encoding &b) {
        return a.score + a.validUtf8 > b.score + b.validUtf8;
    });
    p.encodings = ranked;
    if (ranked.isEmpty())
        return p;
    QTextCodec *codec = QTextCodec::codecForName(ranked.first().name);
    const QString bestText = decode(codec, text);

    // A code page that is not offered, when it reads clearly better than every offered one.
    if (forcedEncoding.isEmpty() && hasHighBytes) {
        for (const auto &page : unofferedCodePages) {
            QTextCodec *other = QTextCodec::codecForName(page[0]);
            if (!other)
                continue;
            const QString otherText = decode(other, text);
            const double score = scoreOf(otherText, page[0], other);
            if (score <= ranked.first().score + 0.002)
                continue;
            // Single-byte code pages decode byte for byte, so the texts line up.
            QStringList wrong;
            for (int i = 0; i < otherText.size() && i < bestText.size() && wrong.size() < 8; ++i) {
                const QChar c = otherText.at(i);
                if (c != bestText.at(i) && c.isLetter() && !wrong.contains(QString(c)))
                    wrong << QString(c);
            }
            p.codePageWarning =
                    tr("The text looks like code page %1, which is not offered: letters such as "
                       "%2 will show wrongly in every offered encoding.")
                            .arg(latin1(page[1]), wrong.join(QStringLiteral(" ")));
            break;
        }
    }

    // Text sent as UTF-8 after being read with a single-byte encoding.
    if (ranked.first().name == "UTF-8" && forcedEncoding.isEmpty()) {
        bool allLatin1 = true;
        int high = 0;
        for (const QChar c : bestText) {
            if (c.unicode() > 0xff) {
                allLatin1 = false;
                break;
            }
            high += c.unicode() >= 0x80;
        }
        if (allLatin1 && high >= 4) {
            const QByteArray once = bestText.toLatin1();
            QByteArray inner;
            double innerScore = 0.97;
            for (const QByteArray &name : offered) {
                QTextCodec *innerCodec = QTextCodec::codecForName(name);
                if (!innerCodec || !isMultiByteText(name))
                    continue;
                const QString undone = decode(innerCodec, once);
                const double score = scoreOf(undone, name, innerCodec);
                if (score > innerScore && !undone.contains(QChar::ReplacementCharacter)) {
                    inner = name;
                    innerScore = score;
                }
            }
            if (!inner.isEmpty())
                p.doubleEncodingHint =
                        tr("The text looks encoded twice: %1 text read as ISO-8859-1 and sent "
                           "as UTF-8. The sender's settings need mending; no encoding here "
                           "shows it right.")
                                .arg(QString::fromLatin1(inner));
        }
    }

    // The whole stream, decoded with the best encoding.
    const QString whole = decode(codec, bytes);
    p.text = whole;

    // Markers.
    int initRuns = 0;
    bool doubledInit = false;
    QSet<QByteArray> cutForms;
    bool escPosCut = false, escCut = false, starCut = false;
    for (int i = 0; i < commands.size(); ++i) {
        const PrinterCommand &c = commands.at(i);
        if (c.kind == PrinterCommand::Init) {
            const bool follows = i > 0 && commands.at(i - 1).kind == PrinterCommand::Init
                    && commands.at(i - 1).offset + commands.at(i - 1).length == c.offset;
            if (follows)
                doubledInit = true;
            else
                ++initRuns;
        } else if (c.kind == PrinterCommand::Cut) {
            cutForms.insert(bytes.mid(c.offset, c.length));
            const QByteArray head = bytes.mid(c.offset, 1);
            if (p.dialect == PrinterCommands::StarLine)
                starCut = true;
            else if (head == "\x1d")
                escPosCut = true;
            else
                escCut = true;
        }
    }
    QString end;
    int endType = MatchType::String;
    if (cutForms.size() == 1) {
        end = decode(codec, *cutForms.cbegin());
    } else if (!cutForms.isEmpty()) {
        QStringList forms;
        if (escPosCut)
            forms << latin1("\x1dV(?:[ABabgh][^\x1b\x1d\x1c]?|[\\x00\\x01\\x30\\x31])");
        if (escCut)
            forms << latin1("\x1b[im]");
        if (starCut)
            forms << latin1("\x1b"
                            "d[\\x00-\\x03\\x30-\\x33]");
        end = forms.join(QLatin1Char('|'));
        endType = MatchType::RegularExpression;
    }
    const QString start = initRuns == 0 ? QString()
            : doubledInit               ? latin1("(?:\x1b@)+")
                                        : latin1("\x1b@");
    const int startType = doubledInit ? MatchType::RegularExpression : MatchType::String;

    QList<QList<TransactionMarker>> choices;
    if (!end.isEmpty() && !start.isEmpty())
        choices.append({ marker(MarkerUsage::Start, startType, start),
                         marker(MarkerUsage::End, endType, end),
                         marker(MarkerUsage::Canceled, MatchType::String, QString()) });
    if (!end.isEmpty())
        choices.append({ marker(MarkerUsage::Start, MatchType::String, QString()),
                         marker(MarkerUsage::End, endType, end),
                         marker(MarkerUsage::Canceled, MatchType::String, QString()) });
    if (!start.isEmpty())
        choices.append({ marker(MarkerUsage::Start, startType, start),
                         marker(MarkerUsage::End, MatchType::String, QString()),
                         marker(MarkerUsage::Canceled, MatchType::String, QString()) });
    const int commandChoices = choices.size();
    // Without commands to go by, a receipt's repeated header and footer lines: the stream's
    // first line where it comes back, and the line just before it comes back.
    const QPair<QString, QString> lines = headerAndFooter(whole.left(RankingSampleBytes * 4));
    if (!lines.first.isEmpty())
        choices.append({ marker(MarkerUsage::Start, MatchType::String, lines.first),
                         marker(MarkerUsage::End, MatchType::String, lines.second),
                         marker(MarkerUsage::Canceled, MatchType::String, QString()) });
    for (int i = 0; i < choices.size(); ++i) {
        const QList<TransactionMarker> &m = choices.at(i);
        Markers choice;
        choice.markers = m;
        choice.counts = TransactionCounts::of(whole, m);
        const bool hasStart = !m.at(0).text.isEmpty();
        const bool hasEnd = !m.at(1).text.isEmpty();
        choice.description = i >= commandChoices
                ? tr("Start at the repeated header line, End at the repeated footer line")
                : hasStart && hasEnd ? tr("Start at the printer's initialisation, End at its cut")
                : hasEnd             ? tr("End at the printer's cut, no Start")
                                     : tr("Start at the printer's initialisation, no End");
        p.markerChoices.append(choice);
    }
    // The transaction being printed while the data arrive is open by right.
    auto merit = [](const Markers &m) {
        return 2 * m.counts.complete - m.counts.withoutStart - m.counts.empty
                - qMax(0, m.counts.open - 1);
    };
    std::stable_sort(p.markerChoices.begin(), p.markerChoices.end(),
                     [&](const Markers &a, const Markers &b) { return merit(a) > merit(b); });

    // Rules: every distinct fixed sequence, longest first so that a short one never breaks a
    // longer one apart; payloads that repeat byte for byte (a logo) are fixed too.
    struct Sequence
    {
        PrinterCommand first;
        int occurrences = 0;
    };
    QHash<QByteArray, Sequence> sequences;
    QList<QByteArray> order;
    QMap<QString, Remaining> remaining;
    int crlf = 0, lf = 0, cr = 0;
    for (int i = 0; i < commands.size(); ++i) {
        const PrinterCommand &c = commands.at(i);
        if (c.kind == PrinterCommand::Control) {
            const char b = bytes.at(int(c.offset));
            if (b == '\r') {
                const bool pair = i + 1 < commands.size()
                        && commands.at(i + 1).offset == c.offset + 1
                        && bytes.at(int(c.offset + 1)) == '\n';
                if (pair) {
                    ++crlf;
                    ++i;
                } else {
                    ++cr;
                }
                continue;
            }
            if (b == '\n') {
                ++lf;
                continue;
            }
        }
        if (c.kind == PrinterCommand::Unknown || !c.complete) {
            const QString name = PrinterCommands::describe(c, bytes);
            Remaining &r = remaining[name];
            r.name = name;
            r.bytes += c.length;
            ++r.occurrences;
            continue;
        }
        const QByteArray key = bytes.mid(c.offset, c.length);
        auto it = sequences.find(key);
        if (it == sequences.end()) {
            it = sequences.insert(key, Sequence{ c, 0 });
            order.append(key);
        }
        ++it->occurrences;
    }
    std::stable_sort(order.begin(), order.end(),
                     [](const QByteArray &a, const QByteArray &b) { return a.size() > b.size(); });
    // A kind of payload seen with one content only is fixed (a logo); seen with several, its
    // data differ per receipt (QR codes, bar codes), even where a receipt was sent twice.
    QHash<int, int> contentsPerCommand;
    for (const QByteArray &key : qAsConst(order)) {
        const Sequence &s = sequences.value(key);
        if (s.first.kind == PrinterCommand::Payload)
            ++contentsPerCommand[s.first.id];
    }
    for (const QByteArray &key : qAsConst(order)) {
        const Sequence &s = sequences.value(key);
        const QString name = PrinterCommands::describe(s.first, bytes);
        const bool perReceipt = s.first.kind == PrinterCommand::Payload
                && (s.occurrences < 2 || contentsPerCommand.value(s.first.id) > 1);
        const QString ruleText = decode(codec, key);
        // A rule works only where the decoded stream holds the command's own decoding; where a
        // multi-byte encoding joined its last byte with the text after it, it does not.
        const bool found = !perReceipt && whole.count(ruleText) >= s.occurrences;
        if (!found) {
            Remaining &r = remaining[name];
            r.name = name;
            r.bytes += qint64(key.size()) * s.occurrences;
            r.occurrences += s.occurrences;
            continue;
        }
        Rule rule;
        rule.entry.text = ruleText;
        rule.entry.action = RuleAction::Ignore;
        rule.name = name;
        rule.occurrences = s.occurrences;
        if (key == "\t") {
            rule.entry.action = RuleAction::Text;
            rule.entry.replacement = QStringLiteral(" ");
        }
        p.rules.append(rule);
    }
    auto lineBreak = [&](const QString &text, const QString &name, int count) {
        Rule rule;
        rule.entry.text = text;
        rule.entry.action = RuleAction::Linebreak;
        rule.name = name;
        rule.occurrences = count;
        p.rules.append(rule);
    };
    if (crlf > 0)
        lineBreak(latin1("\r\n"), tr("CR LF \u2014 line end"), crlf);
    if (cr > 0)
        lineBreak(latin1("\r"), tr("CR \u2014 line end"), cr);
    if (lf > 0)
        lineBreak(latin1("\n"), tr("LF \u2014 line end"), lf);
    for (auto it = remaining.cbegin(); it != remaining.cend(); ++it)
        p.remaining.append(it.value());
    std::stable_sort(p.remaining.begin(), p.remaining.end(),
                     [](const Remaining &a, const Remaining &b) { return a.bytes > b.bytes; });
    qCInfo(lcProposal, "over %lld bytes: encoding %s, %d marker choices, %d rules, %d leftovers",
           qint64(bytes.size()), p.encoding().constData(), int(p.markerChoices.size()),
           int(p.rules.size()), int(p.remaining.size()));
    return p;
}
