// SPDX-License-Identifier: Apache-2.0
#include "model/settingsproposal.h"

#include "model/codepageselections.h"
#include "model/encodingranking.h"
#include "model/logcategories.h"
#include "model/notation.h"
#include "model/streamdecoder.h"

#include <QCoreApplication>
#include <QHash>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QTextCodec>

#include <algorithm>
#include <iterator>
#include <memory>

namespace {

QString tr(const char *text, const char *disambiguation = nullptr, int n = -1)
{
    return QCoreApplication::translate("SettingsProposal", text, disambiguation, n);
}

// The text between the commands is what the encodings are judged by; this much of it is
// enough to tell them apart and keeps the ranking fast on large captures.
constexpr int RankingSampleBytes = 64 * 1024;

// As the wizard decodes: the proposal's texts and rules are those its views and the checker see.
QString decode(QTextCodec *codec, const QByteArray &bytes)
{
    return StreamDecoder::decodeWhole(codec->name(), bytes);
}

QString decodeAs(const QByteArray &encoding, const QByteArray &bytes)
{
    QTextCodec *codec = QTextCodec::codecForName(encoding);
    return codec ? decode(codec, bytes) : QString();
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

// A command's bytes as the decoded stream holds them. Where a payload ends inside a multi-byte
// character, the decoder shows the cut character as a replacement once the text goes on; the
// rule takes that character with it, so that no stray one is left on the display.
QString commandText(QTextCodec *codec, const QByteArray &key)
{
    QString alone = decode(codec, key);
    const QString followed = decode(codec, key + '\n');
    if (followed.endsWith(QLatin1Char('\n')) && followed.size() > alone.size() + 1)
        return followed.left(followed.size() - 1);
    return alone;
}

bool isLineEnd(const QByteArray &bytes, const PrinterCommand &c)
{
    if (c.kind != PrinterCommand::Control)
        return false;
    const char b = bytes.at(int(c.offset));
    return b == '\r' || b == '\n';
}

void addRemaining(QMap<QString, SettingsProposal::Remaining> &remaining, const QString &name,
                  qint64 bytes, int occurrences)
{
    SettingsProposal::Remaining &r = remaining[name];
    r.name = name;
    r.bytes += bytes;
    r.occurrences += occurrences;
}

struct Sequence
{
    PrinterCommand first;
    int occurrences = 0;
};

// Every distinct complete command sequence with its count, in the order first seen; unknown and
// cut-short ones go to what remains.
QHash<QByteArray, Sequence> distinctSequences(const QByteArray &bytes,
                                              const QVector<PrinterCommand> &commands,
                                              QList<QByteArray> &order,
                                              QMap<QString, SettingsProposal::Remaining> &remaining)
{
    QHash<QByteArray, Sequence> sequences;
    for (const PrinterCommand &c : commands) {
        if (isLineEnd(bytes, c))
            continue;
        if (c.kind == PrinterCommand::Unknown || !c.complete) {
            addRemaining(remaining, PrinterCommands::describe(c, bytes), c.length, 1);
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
    return sequences;
}

// The rule for a command sequence: a line break or a space where the printer moves to a new
// line or column, else nothing.
SettingsProposal::Rule ruleFor(const PrinterCommand &command, const QString &text,
                               const QString &name, int occurrences)
{
    SettingsProposal::Rule rule;
    rule.entry.text = text;
    rule.entry.action = RuleAction::Ignore;
    rule.name = name;
    rule.occurrences = occurrences;
    switch (PrinterCommands::layout(command)) {
    case PrinterCommands::NewLine:
        rule.entry.action = RuleAction::Linebreak;
        break;
    case PrinterCommands::NewColumn:
        rule.entry.action = RuleAction::Text;
        rule.entry.replacement = QStringLiteral(" ");
        break;
    case PrinterCommands::NoLayout:
        break;
    }
    return rule;
}

// What the commands say about where receipts begin and end.
struct MarkerEvidence
{
    int initRuns = 0;
    bool doubledInit = false;
    QSet<QByteArray> cutForms;
    bool escPosCut = false, escCut = false, starCut = false;
};

MarkerEvidence markerEvidence(const QByteArray &bytes, const QVector<PrinterCommand> &commands,
                              PrinterCommands::Dialect dialect)
{
    MarkerEvidence e;
    for (int i = 0; i < commands.size(); ++i) {
        const PrinterCommand &c = commands.at(i);
        if (c.kind == PrinterCommand::Init) {
            const PrinterCommand *before = i > 0 ? &commands.at(i - 1) : nullptr;
            const bool follows = before && before->kind == PrinterCommand::Init
                    && before->offset + before->length == c.offset;
            e.doubledInit |= follows;
            e.initRuns += !follows;
        } else if (c.kind == PrinterCommand::Cut) {
            e.cutForms.insert(bytes.mid(c.offset, c.length));
            if (dialect == PrinterCommands::StarLine)
                e.starCut = true;
            else if (bytes.at(int(c.offset)) == '\x1d')
                e.escPosCut = true;
            else
                e.escCut = true;
        }
    }
    return e;
}

// The End marker the cuts give: the one cut sequence, or a pattern for all of them.
TransactionMarker cutEnd(const MarkerEvidence &e, QTextCodec *codec)
{
    if (e.cutForms.size() == 1)
        return marker(MarkerUsage::End, MatchType::String, decode(codec, *e.cutForms.cbegin()));
    QStringList forms;
    if (e.escPosCut)
        forms << latin1("\x1dV(?:[ABabgh][^\x1b\x1d\x1c]?|[\\x00\\x01\\x30\\x31])");
    if (e.escCut)
        forms << latin1("\x1b[im]");
    if (e.starCut)
        forms << latin1("\x1b"
                        "d[\\x00-\\x03\\x30-\\x33]");
    return marker(MarkerUsage::End, MatchType::RegularExpression, forms.join(QLatin1Char('|')));
}

TransactionMarker initStart(const MarkerEvidence &e)
{
    if (e.initRuns == 0)
        return marker(MarkerUsage::Start, MatchType::String, QString());
    if (e.doubledInit)
        return marker(MarkerUsage::Start, MatchType::RegularExpression, latin1("(?:\x1b@)+"));
    return marker(MarkerUsage::Start, MatchType::String, latin1("\x1b@"));
}

// The last line of a transaction's body with the line end after it, or empty.
QString lastLine(const QString &body)
{
    int end = body.size();
    while (end > 0 && body.at(end - 1).isSpace())
        --end;
    if (end == 0)
        return QString();
    const int from = body.lastIndexOf(QLatin1Char('\n'), end - 1) + 1;
    QString line = body.mid(from, end - from);
    if (body.midRef(end).startsWith(QLatin1String("\r\n")))
        line += latin1("\r\n");
    else if (end < body.size()
             && (body.at(end) == QLatin1Char('\n') || body.at(end) == QLatin1Char('\r')))
        line += body.at(end);
    return line;
}

// Without a cut: the line (or the command on a line of its own) that ends every receipt the
// Start markers delimit, as an End marker; empty when the receipts end differently.
TransactionMarker closingLine(const QString &whole, const TransactionMarker &start)
{
    TransactionMarker none = marker(MarkerUsage::End, MatchType::String, QString());
    const ExtractionResult slips = extractTransactions(
            whole, { start, none, marker(MarkerUsage::Canceled, MatchType::String, QString()) });
    if (slips.transactions.size() < 2)
        return none;
    const QString closing = lastLine(slips.transactions.first().body);
    if (closing.trimmed().isEmpty())
        return none;
    for (const TransactionText &t : slips.transactions) {
        if (lastLine(t.body) != closing && &t != &slips.transactions.constLast())
            return none;
    }
    return marker(MarkerUsage::End, MatchType::String, closing);
}

QList<QList<TransactionMarker>> commandMarkerSets(const MarkerEvidence &e, QTextCodec *codec,
                                                  const QString &whole)
{
    const TransactionMarker canceled = marker(MarkerUsage::Canceled, MatchType::String, QString());
    const TransactionMarker noStart = marker(MarkerUsage::Start, MatchType::String, QString());
    const TransactionMarker noEnd = marker(MarkerUsage::End, MatchType::String, QString());
    const TransactionMarker start = initStart(e);
    const TransactionMarker end =
            e.cutForms.isEmpty() ? closingLine(whole, start) : cutEnd(e, codec);
    QList<QList<TransactionMarker>> sets;
    if (!end.text.isEmpty() && !start.text.isEmpty())
        sets.append({ start, end, canceled });
    if (!end.text.isEmpty())
        sets.append({ noStart, end, canceled });
    if (!start.text.isEmpty())
        sets.append({ start, noEnd, canceled });
    return sets;
}

QString choiceDescription(const QList<TransactionMarker> &m, bool fromCommands, bool byCut)
{
    const bool hasStart = !m.at(0).text.isEmpty();
    const bool hasEnd = !m.at(1).text.isEmpty();
    if (!fromCommands)
        return QCoreApplication::translate(
                "SettingsProposal",
                "Start at the repeated header line, End at the repeated footer line");
    if (hasStart && hasEnd)
        return byCut ? QCoreApplication::translate(
                       "SettingsProposal", "Start at the printer's initialisation, End at its cut")
                     : QCoreApplication::translate(
                             "SettingsProposal",
                             "Start at the printer's initialisation, End at the line that closes "
                             "every receipt");
    if (hasEnd)
        return byCut
                ? QCoreApplication::translate("SettingsProposal",
                                              "End at the printer's cut, no Start")
                : QCoreApplication::translate(
                        "SettingsProposal", "End at the line that closes every receipt, no Start");
    return QCoreApplication::translate("SettingsProposal",
                                       "Start at the printer's initialisation, no End");
}

// The transaction being printed while the data arrive is open by right.
int merit(const TransactionCounts &c)
{
    return 2 * c.complete + 2 * c.canceled - c.withoutStart - c.empty - qMax(0, c.open - 1);
}

QList<RuleEntry> entriesOf(const QList<SettingsProposal::Rule> &rules)
{
    QList<RuleEntry> entries;
    for (const SettingsProposal::Rule &r : rules)
        entries.append(r.entry);
    return entries;
}

// Words receipts print where a sale is voided, in the languages of the offered encodings.
// A word alone proposes nothing: voidingLine() also asks that only some receipts carry it.
bool readsAsVoiding(const QString &line)
{
    static const QRegularExpression words(
            QString::fromUtf8("\\b(?:void\\w*|cancel\\w*|annul\\w*|storn\\w*|anul\\w*|"
                              "iptal\\w*|zruš\\w*|отмен\\w*|аннул\\w*|ακυρ\\w*|ακύρ\\w*)"
                              "|取消|中止|作廢|作废|취소|キャンセル"),
            QRegularExpression::CaseInsensitiveOption
                    | QRegularExpression::UseUnicodePropertiesOption);
    return line.contains(words);
}

// An End marker for the given occurrences: the one as it is, several as alternatives.
TransactionMarker endOf(const QSet<QString> &occurrences)
{
    QStringList texts = occurrences.values();
    if (texts.size() == 1)
        return marker(MarkerUsage::End, MatchType::String, texts.first());
    std::sort(texts.begin(), texts.end());
    for (QString &t : texts)
        t = QRegularExpression::escape(t);
    return marker(MarkerUsage::End, MatchType::RegularExpression, texts.join(QLatin1Char('|')));
}

// The marker sets a voiding line gives: the line as the Canceled marker, and, where the canceled
// receipts end with a cut of their own, that line with an End of the other receipts' cuts only,
// so that the cut after the voiding line does not close a receipt of its own.
QList<QList<TransactionMarker>> canceledSets(const QList<TransactionMarker> &markers,
                                             const ExtractionResult &extraction,
                                             const QStringList &texts, const QString &line)
{
    QList<TransactionMarker> withLine = markers;
    withLine[MarkerUsage::Canceled] = marker(MarkerUsage::Canceled, MatchType::String, line);
    QSet<QString> voidEnds, otherEnds;
    for (int i = 0; i < texts.size(); ++i) {
        const QString &end = extraction.transactions.at(i).endMarker;
        if (!end.isEmpty())
            (texts.at(i).contains(line) ? voidEnds : otherEnds).insert(end);
    }
    QList<QList<TransactionMarker>> sets{ withLine };
    if (!markers.at(MarkerUsage::End).text.isEmpty() && !otherEnds.isEmpty()
        && !voidEnds.intersects(otherEnds)) {
        withLine[MarkerUsage::End] = endOf(otherEnds);
        sets.append(withLine);
    }
    return sets;
}

// The best choice with a Canceled marker, when some of its transactions carry a voiding line
// and the marker closes them without leaving a piece of them apart. The line is looked for at
// the start of the stream, as the header and footer lines are, and counted on the whole.
void proposeCanceled(SettingsProposal::Markers &choice, const QString &whole,
                     const QList<RuleEntry> &rules)
{
    const ExtractionResult extraction =
            extractTransactions(whole.left(RankingSampleBytes * 4), choice.markers);
    QStringList texts;
    for (const TransactionText &t : extraction.transactions)
        texts << (readsAsVoiding(t.body) ? applyRules(t.body, rules) : QString());
    const QPair<QString, int> line = SettingsProposal::voidingLine(texts);
    if (line.first.isEmpty())
        return;
    const QList<QList<TransactionMarker>> sets =
            canceledSets(choice.markers, extraction, texts, line.first);
    for (const QList<TransactionMarker> &markers : sets) {
        const TransactionCounts counts = SettingsProposal::countsWithRules(whole, markers, rules);
        if (counts.canceled > 0 && merit(counts) >= merit(choice.counts)
            && counts.withoutStart <= choice.counts.withoutStart
            && counts.empty <= choice.counts.empty) {
            choice.markers = markers;
            choice.counts = counts;
            choice.description +=
                    QCoreApplication::translate("SettingsProposal",
                                                ", Canceled at \"%1\" (%n receipt(s))", nullptr,
                                                counts.canceled)
                            .arg(line.first);
            return;
        }
    }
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

QByteArray SettingsProposal::textBetween(const QByteArray &bytes,
                                         const QVector<PrinterCommand> &commands, int cap)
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

QString SettingsProposal::hintDoubleEncoding(const QString &bestText,
                                             const QList<QByteArray> &offered)
{
    int high = 0;
    for (const QChar c : bestText) {
        if (c.unicode() > 0xff)
            return QString();
        high += c.unicode() >= 0x80;
    }
    if (high < 4)
        return QString();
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
    if (inner.isEmpty())
        return QString();
    return tr("The text looks encoded twice: %1 text read as ISO-8859-1 and sent "
              "as UTF-8. The sender's settings need mending; no encoding here "
              "shows it right.")
            .arg(QString::fromLatin1(inner));
}

SettingsProposal::CommandRules
SettingsProposal::commandRules(const QByteArray &bytes, const QVector<PrinterCommand> &commands,
                               const QString &whole, const QByteArray &encoding)
{
    QTextCodec *codec = QTextCodec::codecForName(encoding);
    QList<QByteArray> order;
    QMap<QString, Remaining> remaining;
    const QHash<QByteArray, Sequence> sequences =
            distinctSequences(bytes, commands, order, remaining);
    // Longest first, so that a short one never breaks a longer one apart.
    std::stable_sort(order.begin(), order.end(),
                     [](const QByteArray &a, const QByteArray &b) { return a.size() > b.size(); });
    // A kind of payload seen with one content only is fixed (a logo); seen with several, its
    // data differ per receipt (QR codes, bar codes), even where a receipt was sent twice.
    QHash<int, int> contentsPerCommand;
    for (const QByteArray &key : qAsConst(order)) {
        const Sequence &s = sequences[key];
        contentsPerCommand[s.first.id] += s.first.kind == PrinterCommand::Payload;
    }
    CommandRules out;
    for (const QByteArray &key : qAsConst(order)) {
        const Sequence &s = sequences[key];
        const QString name = PrinterCommands::describe(s.first, bytes);
        const bool perReceipt = s.first.kind == PrinterCommand::Payload
                && (s.occurrences < 2 || contentsPerCommand.value(s.first.id) > 1);
        const QString ruleText = codec ? commandText(codec, key) : QString();
        // A rule works only where the decoded stream holds the command's own decoding; where a
        // multi-byte encoding joined its last byte with the text after it, it does not.
        if (perReceipt || ruleText.isEmpty() || whole.count(ruleText) < s.occurrences)
            addRemaining(remaining, name, qint64(key.size()) * s.occurrences, s.occurrences);
        else
            out.rules.append(ruleFor(s.first, ruleText, name, s.occurrences));
    }
    out.remaining = remaining.values();
    std::stable_sort(out.remaining.begin(), out.remaining.end(),
                     [](const Remaining &a, const Remaining &b) { return a.bytes > b.bytes; });
    return out;
}

QList<SettingsProposal::Rule> SettingsProposal::lineBreaks(const QByteArray &bytes,
                                                           const QVector<PrinterCommand> &commands)
{
    int crlf = 0, lf = 0, cr = 0;
    for (int i = 0; i < commands.size(); ++i) {
        if (!isLineEnd(bytes, commands.at(i)))
            continue;
        const qint64 at = commands.at(i).offset;
        if (bytes.at(int(at)) == '\n') {
            ++lf;
        } else if (i + 1 < commands.size() && commands.at(i + 1).offset == at + 1
                   && bytes.at(int(at + 1)) == '\n') {
            ++crlf;
            ++i;
        } else {
            ++cr;
        }
    }
    QList<Rule> rules;
    auto add = [&](const char *text, const QString &name, int count) {
        if (count == 0)
            return;
        Rule rule;
        rule.entry.text = latin1(text);
        rule.entry.action = RuleAction::Linebreak;
        rule.name = name;
        rule.occurrences = count;
        rules.append(rule);
    };
    add("\r\n", tr("CR LF \u2014 line end"), crlf);
    add("\r", tr("CR \u2014 line end"), cr);
    add("\n", tr("LF \u2014 line end"), lf);
    return rules;
}

TransactionCounts SettingsProposal::countsWithRules(const QString &text,
                                                    const QList<TransactionMarker> &markers,
                                                    const QList<RuleEntry> &rules)
{
    return TransactionCounts::withRules(text, markers, extractTransactions(text, markers), rules);
}

QPair<QString, int> SettingsProposal::voidingLine(const QStringList &transactionTexts)
{
    QHash<QString, int> carriers;
    QHash<QString, int> linesAfter; // how close to the end of its receipts the line stands
    for (const QString &text : transactionTexts) {
        const QStringList lines = text.split(QRegularExpression(latin1("[\r\n]+")));
        QSet<QString> seen;
        for (int i = 0; i < lines.size(); ++i) {
            const QString line = lines.at(i).trimmed();
            if (line.isEmpty() || seen.contains(line) || !readsAsVoiding(line))
                continue;
            seen.insert(line);
            ++carriers[line];
            linesAfter[line] += lines.size() - i;
        }
    }
    QPair<QString, int> best;
    for (auto it = carriers.cbegin(); it != carriers.cend(); ++it) {
        if (it.value() >= transactionTexts.size())
            continue; // on every receipt: a footer, not a voiding
        const bool better = it.value() > best.second
                || (it.value() == best.second
                    && linesAfter.value(it.key()) * best.second
                            < linesAfter.value(best.first) * it.value());
        if (better)
            best = { it.key(), it.value() };
    }
    return best;
}

QList<SettingsProposal::Markers>
SettingsProposal::chooseMarkers(const QByteArray &bytes, const QVector<PrinterCommand> &commands,
                                PrinterCommands::Dialect dialect, const QString &whole,
                                const QByteArray &encoding, const QList<Rule> &rules)
{
    QTextCodec *codec = QTextCodec::codecForName(encoding);
    const MarkerEvidence evidence = markerEvidence(bytes, commands, dialect);
    QList<QList<TransactionMarker>> sets =
            codec ? commandMarkerSets(evidence, codec, whole) : QList<QList<TransactionMarker>>();
    const int fromCommands = sets.size();
    // Without commands to go by, a receipt's repeated header and footer lines: the stream's
    // first line where it comes back, and the line just before it comes back.
    const QPair<QString, QString> lines = headerAndFooter(whole.left(RankingSampleBytes * 4));
    if (!lines.first.isEmpty())
        sets.append({ marker(MarkerUsage::Start, MatchType::String, lines.first),
                      marker(MarkerUsage::End, MatchType::String, lines.second),
                      marker(MarkerUsage::Canceled, MatchType::String, QString()) });
    const QList<RuleEntry> entries = entriesOf(rules);
    QList<Markers> choices;
    for (int i = 0; i < sets.size(); ++i) {
        Markers choice;
        choice.markers = sets.at(i);
        choice.counts = countsWithRules(whole, choice.markers, entries);
        choice.description =
                choiceDescription(choice.markers, i < fromCommands, !evidence.cutForms.isEmpty());
        choices.append(choice);
    }
    std::stable_sort(choices.begin(), choices.end(), [](const Markers &a, const Markers &b) {
        return merit(a.counts) > merit(b.counts);
    });
    if (!choices.isEmpty())
        proposeCanceled(choices.first(), whole, entries);
    return choices;
}

SettingsProposal SettingsProposal::propose(const QByteArray &bytes,
                                           const QList<QByteArray> &offered,
                                           const QByteArray &forcedEncoding,
                                           const Progress &progress)
{
    SettingsProposal p;
    // True while the work is to go on; once false, it stays false.
    auto goOn = [&](int percent) {
        if (!p.canceled && progress && !progress(percent))
            p.canceled = true;
        return !p.canceled;
    };
    if (!goOn(0))
        return p;
    p.dialect = PrinterCommands::detectDialect(bytes);
    const QVector<PrinterCommand> commands = PrinterCommands::scan(bytes, p.dialect);
    if (!goOn(20))
        return p;
    // Encodings, judged by the text between the commands and the stream's own selections.
    p.codePages = CodePageSelections::read(bytes, commands, p.dialect);
    p.encodings = EncodingRanking::rank(
            bytes, commands, p.codePages,
            forcedEncoding.isEmpty() ? offered : QList<QByteArray>{ forcedEncoding });
    if (!goOn(40) || p.encodings.isEmpty()) {
        if (!p.canceled)
            goOn(100);
        return p;
    }
    const Encoding &best = p.encodings.first();
    p.codePageWarning = best.warnings.join(QLatin1Char('\n'));
    if (forcedEncoding.isEmpty() && best.name == "UTF-8") {
        const QByteArray printed =
                EncodingRanking::textsOf(bytes, commands, p.codePages, RankingSampleBytes).printed;
        p.doubleEncodingHint = hintDoubleEncoding(decodeAs(best.name, printed), offered);
    }
    const QString whole = decodeAs(best.name, bytes);
    p.text = whole;
    if (!goOn(55))
        return p;
    const CommandRules commandRuleSet = commandRules(bytes, commands, whole, best.name);
    p.rules = commandRuleSet.rules + lineBreaks(bytes, commands);
    p.remaining = commandRuleSet.remaining;
    if (!goOn(70))
        return p;
    p.markerChoices = chooseMarkers(bytes, commands, p.dialect, whole, best.name, p.rules);
    if (!goOn(100))
        return p;
    qCInfo(lcProposal, "over %lld bytes: encoding %s, %d marker choices, %d rules, %d leftovers",
           qint64(bytes.size()), p.encoding().constData(), int(p.markerChoices.size()),
           int(p.rules.size()), int(p.remaining.size()));
    return p;
}
