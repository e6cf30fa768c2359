// SPDX-License-Identifier: Apache-2.0
#include "model/settingsproposal.h"

#include "model/logcategories.h"
#include "model/streamdecoder.h"
#include "model/codepageselections.h"
#include "model/encodingranking.h"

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

// As the wizard decodes: the proposal's texts and rules are those its views and the checker see.
QString decode(QTextCodec *codec, const QByteArray &bytes)
{
    return StreamDecoder::decodeWhole(codec->name(), bytes);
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
    return EncodingRanking::score(text, encoding);
}

SettingsProposal SettingsProposal::propose(const QByteArray &bytes,
                                           const QList<QByteArray> &offered,
                                           const QByteArray &forcedEncoding)
{
    SettingsProposal p;
    p.dialect = PrinterCommands::detectDialect(bytes);
    const QVector<PrinterCommand> commands = PrinterCommands::scan(bytes, p.dialect);

    // Encodings, judged by the text between the commands and the stream's own selections.
    p.codePages = CodePageSelections::read(bytes, commands, p.dialect);
    const CodePageSelections &selections = p.codePages;
    const QList<QByteArray> candidates =
            forcedEncoding.isEmpty() ? offered : QList<QByteArray>{ forcedEncoding };
    p.encodings = EncodingRanking::rank(bytes, commands, selections, candidates);
    if (p.encodings.isEmpty())
        return p;
    p.codePageWarning = p.encodings.first().warnings.join(QLatin1Char('\n'));
    QTextCodec *codec = QTextCodec::codecForName(p.encodings.first().name);
    const QString bestText = decode(
            codec,
            EncodingRanking::textsOf(bytes, commands, selections, RankingSampleBytes).printed);

    // Text sent as UTF-8 after being read with a single-byte encoding.
    if (p.encodings.first().name == "UTF-8" && forcedEncoding.isEmpty()) {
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
                if (!innerCodec || !EncodingRanking::isMultiByte(name))
                    continue;
                const QString undone = decode(innerCodec, once);
                const double score = EncodingRanking::score(undone, name);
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
