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
#include <QtAlgorithms>

#include <algorithm>
#include <array>
#include <iterator>
#include <memory>
#include <numeric>
#include <string_view>
#include <unordered_map>
#include <vector>

#ifdef __SSE2__
#  include <emmintrin.h>
#endif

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

// What the commands say about where receipts begin and end.
struct MarkerEvidence
{
    int initRuns = 0;
    bool doubledInit = false;
    QSet<QByteArray> cutForms;
    bool escPosCut = false, escCut = false, starCut = false;
};

struct Sequence
{
    PrinterCommand first;
    int occurrences = 0;
};

// What the command stages need of every command of the stream, gathered as the scan meets the
// commands, so that no vector of them all is kept: the distinct sequences with their counts,
// the line ends, what speaks for the markers, and the few commands the code tables and the
// ranking read. `bytes` must outlive it: the sequences are looked up by their bytes in place.
class CommandSummary
{
public:
    CommandSummary(const QByteArray &bytes, PrinterCommands::Dialect dialect)
        : bytes(bytes), dialect(dialect)
    {
    }

    void add(const PrinterCommand &c);
    // Call once after the last command.
    void finish();

    // Every distinct complete command sequence with its count, in the order first seen.
    std::vector<Sequence> sequences;
    // Unknown and cut-short ones, as what remains.
    QMap<QString, SettingsProposal::Remaining> remaining;
    int crlf = 0, lf = 0, cr = 0;
    MarkerEvidence evidence;
    // The commands CodePageSelections::read() acts on (initialisations, table, character set
    // and kanji selections), in order: it passes over every other one.
    QVector<PrinterCommand> codePageCommands;
    // The commands up to where the text between them has passed RankingReach bytes, those
    // that follow each other without text between them joined into one: the same stretches
    // of text, the ranking's sample, in a few entries.
    QVector<PrinterCommand> textBounds;

private:
    void addLineEnd(const PrinterCommand &c);
    void addEvidence(const PrinterCommand &c);
    void addBound(const PrinterCommand &c);
    void addUnnamed(const PrinterCommand &c);

    const QByteArray &bytes;
    PrinterCommands::Dialect dialect;
    std::unordered_map<std::string_view, int> indexOf;
    // Unknown and cut-short commands by what their name is made of (describe() reads the
    // command's row and at most its first two bytes), named in finish().
    struct Unnamed
    {
        PrinterCommand first;
        qint64 bytes;
        int occurrences;
    };
    QHash<quint64, Unnamed> unnamed;
    qint64 pendingCr = -1; // a CR whose LF may be the next command
    PrinterCommand previous;
    bool hasPrevious = false;
    qint64 textSeen = 0;
};

// A command CodePageSelections::read() acts on: an initialisation, a table, character set or
// kanji selection.
bool readsCodePages(const QByteArray &bytes, const PrinterCommand &c)
{
    if (c.kind == PrinterCommand::Control || c.kind == PrinterCommand::Payload)
        return false;
    const int b0 = uchar(bytes.at(int(c.offset)));
    const int b1 = c.length > 1 ? uchar(bytes.at(int(c.offset) + 1)) : -1;
    return c.kind == PrinterCommand::Init || c.kind == PrinterCommand::CodePage || b0 == 0x1c
            || (b0 == 0x1b && (b1 == 't' || b1 == 0x1d || b1 == 'R' || b1 == '$'));
}

// The ranking reads at most RankingSampleBytes of text; the bounds reach well beyond it.
constexpr qint64 RankingReach = qint64(16) * RankingSampleBytes;

void CommandSummary::add(const PrinterCommand &c)
{
    addLineEnd(c);
    addEvidence(c);
    addBound(c);
    if (isLineEnd(bytes, c))
        return;
    if (readsCodePages(bytes, c))
        codePageCommands.append(c);
    const std::string_view key(bytes.constData() + c.offset, size_t(c.length));
    // A command the end of the capture cut short whose bytes are a sequence seen whole is
    // that sequence: its rule cleans it too.
    const bool cutByTheEnd = !c.complete && c.offset + c.length == bytes.size();
    if (cutByTheEnd && indexOf.count(key) != 0) {
        ++sequences[size_t(indexOf.at(key))].occurrences;
        return;
    }
    if (c.kind == PrinterCommand::Unknown || !c.complete) {
        addUnnamed(c);
        return;
    }
    const auto it = indexOf.find(key);
    if (it != indexOf.end()) {
        ++sequences[it->second].occurrences;
        return;
    }
    indexOf.emplace(key, int(sequences.size()));
    sequences.push_back(Sequence{ c, 1 });
}

// Unknown and cut-short commands are named once per kind at the end: a stream of another
// command set holds many.
void CommandSummary::addUnnamed(const PrinterCommand &c)
{
    const int head = qMin(c.length, 2);
    const uchar b0 = uchar(bytes.at(int(c.offset)));
    const uchar b1 = head > 1 ? uchar(bytes.at(int(c.offset) + 1)) : 0;
    const quint64 kind =
            (quint64(quint32(c.id + 1)) << 32) | (quint64(head) << 16) | (quint64(b0) << 8) | b1;
    auto it = unnamed.find(kind);
    if (it == unnamed.end())
        it = unnamed.insert(kind, Unnamed{ c, 0, 0 });
    it->bytes += c.length;
    ++it->occurrences;
}

// CR LF, CR and LF, a CR and the LF right after it counting as one.
void CommandSummary::addLineEnd(const PrinterCommand &c)
{
    if (pendingCr >= 0) {
        const bool joins = c.offset == pendingCr + 1 && bytes.at(int(c.offset)) == '\n';
        pendingCr = -1;
        if (joins) {
            ++crlf;
            return;
        }
        ++cr;
    }
    if (!isLineEnd(bytes, c))
        return;
    if (bytes.at(int(c.offset)) == '\n')
        ++lf;
    else
        pendingCr = c.offset;
}

void CommandSummary::addEvidence(const PrinterCommand &c)
{
    MarkerEvidence &e = evidence;
    if (c.kind == PrinterCommand::Init) {
        const bool follows = hasPrevious && previous.kind == PrinterCommand::Init
                && previous.offset + previous.length == c.offset;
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
    previous = c;
    hasPrevious = true;
}

void CommandSummary::addBound(const PrinterCommand &c)
{
    if (textSeen >= RankingReach)
        return;
    if (textBounds.isEmpty()) {
        textSeen = c.offset;
    } else {
        PrinterCommand &last = textBounds.last();
        const qint64 end = last.offset + last.length;
        if (end == c.offset) {
            last.length += c.length;
            return;
        }
        textSeen += c.offset - end;
    }
    textBounds.append(c);
}

void CommandSummary::finish()
{
    if (pendingCr >= 0)
        ++cr;
    pendingCr = -1;
    for (const Unnamed &u : qAsConst(unnamed))
        addRemaining(remaining, PrinterCommands::describe(u.first, bytes), u.bytes, u.occurrences);
    unnamed.clear();
}

CommandSummary summarize(const QByteArray &bytes, const QVector<PrinterCommand> &commands,
                         PrinterCommands::Dialect dialect)
{
    CommandSummary summary(bytes, dialect);
    for (const PrinterCommand &c : commands)
        summary.add(c);
    summary.finish();
    return summary;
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

namespace {

// The sequences' indices, longest first, so that a short one never breaks a longer one apart.
QVector<int> longestFirst(const std::vector<Sequence> &sequences)
{
    QVector<int> order(int(sequences.size()));
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return sequences.at(size_t(a)).first.length > sequences.at(size_t(b)).first.length;
    });
    return order;
}

// The decoded text of each sequence in `order`, and whether it may become a rule.
struct SequenceTexts
{
    QStringList texts;
    QVector<bool> counted;
};

SequenceTexts sequenceTexts(const std::vector<Sequence> &sequences, const QVector<int> &order,
                            const QByteArray &bytes, QTextCodec *codec)
{
    // A kind of payload seen with one content only is fixed (a logo); seen with several, its
    // data differ per receipt (QR codes, bar codes), even where a receipt was sent twice.
    QHash<int, int> contentsPerCommand;
    for (const Sequence &s : sequences)
        contentsPerCommand[s.first.id] += s.first.kind == PrinterCommand::Payload;
    SequenceTexts out;
    for (const int i : order) {
        const Sequence &s = sequences.at(size_t(i));
        const bool perReceipt = s.first.kind == PrinterCommand::Payload
                && (s.occurrences < 2 || contentsPerCommand.value(s.first.id) > 1);
        // Data that differ per receipt (a QR code each) are many; their text is not wanted.
        out.texts << (codec && !perReceipt
                              ? commandText(codec, bytes.mid(s.first.offset, s.first.length))
                              : QString());
        out.counted.append(!perReceipt && !out.texts.last().isEmpty());
    }
    return out;
}

// What remains, the most bytes first.
QList<SettingsProposal::Remaining>
mostBytesFirst(const QMap<QString, SettingsProposal::Remaining> &remaining)
{
    QList<SettingsProposal::Remaining> out = remaining.values();
    std::stable_sort(out.begin(), out.end(),
                     [](const SettingsProposal::Remaining &a,
                        const SettingsProposal::Remaining &b) { return a.bytes > b.bytes; });
    return out;
}

SettingsProposal::CommandRules commandRulesOf(const CommandSummary &summary,
                                              const QByteArray &bytes, const QString &whole,
                                              const QByteArray &encoding)
{
    const std::vector<Sequence> &sequences = summary.sequences;
    QMap<QString, SettingsProposal::Remaining> remaining = summary.remaining;
    const QVector<int> order = longestFirst(sequences);
    const SequenceTexts texts =
            sequenceTexts(sequences, order, bytes, QTextCodec::codecForName(encoding));
    // The name of a command of the table is its row's, whatever its bytes: told once per row.
    QHash<int, QString> names;
    auto nameOf = [&](const PrinterCommand &c) {
        if (c.id < 0 || c.kind == PrinterCommand::Control || c.kind == PrinterCommand::Unknown)
            return PrinterCommands::describe(c, bytes);
        auto it = names.find(c.id);
        if (it == names.end())
            it = names.insert(c.id, PrinterCommands::describe(c, bytes));
        return *it;
    };
    // Counted in the whole text at once, only those that may become rules.
    QStringList wanted;
    for (int k = 0; k < texts.texts.size(); ++k) {
        if (texts.counted.at(k))
            wanted << texts.texts.at(k);
    }
    const QVector<int> found = SettingsProposal::occurrences(whole, wanted);
    SettingsProposal::CommandRules out;
    int next = 0;
    for (int k = 0; k < order.size(); ++k) {
        const Sequence &s = sequences.at(size_t(order.at(k)));
        const QString name = nameOf(s.first);
        // A rule works only where the decoded stream holds the command's own decoding; where a
        // multi-byte encoding joined its last byte with the text after it, it does not.
        if (!texts.counted.at(k) || found.at(next++) < s.occurrences)
            addRemaining(remaining, name, qint64(s.first.length) * s.occurrences, s.occurrences);
        else
            out.rules.append(ruleFor(s.first, texts.texts.at(k), name, s.occurrences));
    }
    out.remaining = mostBytesFirst(remaining);
    return out;
}

QList<SettingsProposal::Rule> lineBreaksOf(const CommandSummary &summary)
{
    QList<SettingsProposal::Rule> rules;
    auto add = [&](const char *text, const QString &name, int count) {
        if (count == 0)
            return;
        SettingsProposal::Rule rule;
        rule.entry.text = latin1(text);
        rule.entry.action = RuleAction::Linebreak;
        rule.name = name;
        rule.occurrences = count;
        rules.append(rule);
    };
    add("\r\n", tr("CR LF \u2014 line end"), summary.crlf);
    add("\r", tr("CR \u2014 line end"), summary.cr);
    add("\n", tr("LF \u2014 line end"), summary.lf);
    return rules;
}

} // namespace

SettingsProposal::CommandRules
SettingsProposal::commandRules(const QByteArray &bytes, const QVector<PrinterCommand> &commands,
                               const QString &whole, const QByteArray &encoding)
{
    // The dialect matters to the markers only.
    return commandRulesOf(summarize(bytes, commands, PrinterCommands::EscPos), bytes, whole,
                          encoding);
}

QList<SettingsProposal::Rule> SettingsProposal::lineBreaks(const QByteArray &bytes,
                                                           const QVector<PrinterCommand> &commands)
{
    return lineBreaksOf(summarize(bytes, commands, PrinterCommands::EscPos));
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

namespace {

// Told before each count over the whole text how many of `steps` are done; false stops.
using Steps = std::function<bool(int done, int steps)>;

QList<SettingsProposal::Markers> chooseMarkersOf(const MarkerEvidence &evidence,
                                                 const QString &whole, const QByteArray &encoding,
                                                 const QList<SettingsProposal::Rule> &rules,
                                                 const Steps &step = Steps())
{
    using Markers = SettingsProposal::Markers;
    QTextCodec *codec = QTextCodec::codecForName(encoding);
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
    // Each set counted, and the Canceled marker tried on the best one, at most twice.
    const int steps = int(sets.size()) + 2;
    for (int i = 0; i < sets.size(); ++i) {
        if (step && !step(i, steps))
            return choices;
        Markers choice;
        choice.markers = sets.at(i);
        choice.counts = SettingsProposal::countsWithRules(whole, choice.markers, entries);
        choice.description =
                choiceDescription(choice.markers, i < fromCommands, !evidence.cutForms.isEmpty());
        choices.append(choice);
    }
    std::stable_sort(choices.begin(), choices.end(), [](const Markers &a, const Markers &b) {
        return merit(a.counts) > merit(b.counts);
    });
    if (!choices.isEmpty() && (!step || step(steps - 2, steps)))
        proposeCanceled(choices.first(), whole, entries);
    return choices;
}

} // namespace

QList<SettingsProposal::Markers>
SettingsProposal::chooseMarkers(const QByteArray &bytes, const QVector<PrinterCommand> &commands,
                                PrinterCommands::Dialect dialect, const QString &whole,
                                const QByteArray &encoding, const QList<Rule> &rules)
{
    return chooseMarkersOf(summarize(bytes, commands, dialect).evidence, whole, encoding, rules);
}

namespace {

// Texts that begin with a control character, by their first two characters: one walk over the
// whole text stops only where such a character stands and compares only the texts of its bucket.
class ControlTexts
{
public:
    static constexpr int Firsts = 32;

    bool isEmpty() const { return needles.empty(); }
    // `t` begins with a character below Firsts and outlives this; its count goes to
    // counts[index].
    void add(const QString &t, int index)
    {
        // Texts of one character, or whose second one is not ASCII, at the end of their row.
        const int second =
                t.size() > 1 && t.at(1).unicode() < Seconds ? t.at(1).unicode() : Seconds;
        needles.push_back({ t.utf16(), t.size(), index, t.at(0).unicode() * Row + second });
    }
    // Call once after the last add().
    void sortIntoBuckets()
    {
        std::stable_sort(needles.begin(), needles.end(),
                         [](const Needle &a, const Needle &b) { return a.bucket < b.bucket; });
        bucketBegin.assign(size_t(Firsts) * size_t(Row) + 1, 0);
        for (const Needle &n : needles)
            ++bucketBegin[size_t(n.bucket) + 1];
        for (size_t b = 1; b < bucketBegin.size(); ++b)
            bucketBegin[b] += bucketBegin[b - 1];
        for (const Needle &n : needles)
            starts[size_t(n.bucket / Row)] = true;
    }
    // Counts the texts that occur at `at`, where a character below Firsts stands.
    void countAt(const ushort *text, qsizetype size, qsizetype at, QVector<int> &counts) const
    {
        const ushort first = text[at];
        if (!starts[first])
            return;
        const int row = first * Row;
        if (at + 1 < size && text[at + 1] < Seconds)
            countIn(text, size, at, row + text[at + 1], counts);
        countIn(text, size, at, row + Seconds, counts);
    }

private:
    static constexpr int Seconds = 128, Row = Seconds + 1;
    struct Needle
    {
        const ushort *text;
        qsizetype size;
        int index;
        int bucket;
    };

    void countIn(const ushort *text, qsizetype size, qsizetype at, int bucket,
                 QVector<int> &counts) const
    {
        for (int i = bucketBegin[size_t(bucket)]; i < bucketBegin[size_t(bucket) + 1]; ++i) {
            const Needle &n = needles[size_t(i)];
            if (size - at >= n.size && std::equal(n.text, n.text + n.size, text + at))
                ++counts[n.index];
        }
    }

    std::vector<Needle> needles;
    std::vector<int> bucketBegin;
    std::array<bool, Firsts> starts{};
};

// Calls visit(at) at each character of `text` below 32, in order.
template<typename Visit>
void forEachControl(const ushort *text, qsizetype size, Visit &&visit)
{
    qsizetype at = 0;
#ifdef __SSE2__
    // Eight characters at a time, stopping only at those below 32.
    const __m128i high = _mm_set1_epi16(short(0xffe0)), zero = _mm_setzero_si128();
    for (; at + 8 <= size; at += 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(text + at));
        uint mask = uint(_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(v, high), zero)));
        while (mask != 0) {
            const uint bit = qCountTrailingZeroBits(mask);
            visit(at + bit / 2);
            mask &= ~(3u << bit);
        }
    }
#endif
    for (; at < size; ++at) {
        if (text[at] < 32)
            visit(at);
    }
}

} // namespace

QVector<int> SettingsProposal::occurrences(const QString &whole, const QStringList &texts)
{
    QVector<int> counts(texts.size(), 0);
    // Texts that begin with a control character are counted in one walk; the others apart.
    ControlTexts controls;
    for (int k = 0; k < texts.size(); ++k) {
        const QString &t = texts.at(k);
        if (t.isEmpty() || t.at(0).unicode() >= ControlTexts::Firsts)
            counts[k] = whole.count(t);
        else
            controls.add(t, k);
    }
    if (controls.isEmpty())
        return counts;
    controls.sortIntoBuckets();
    const ushort *text = whole.utf16();
    const qsizetype size = whole.size();
    forEachControl(text, size, [&](qsizetype at) { controls.countAt(text, size, at, counts); });
    return counts;
}

namespace {

// Feeds every command of the stream to `summary`. The scan is the longest stage on a large
// capture: goOn(0 to 30) is told every few megabytes, and stops it when it returns false.
template<typename GoOn>
void scanInto(CommandSummary &summary, const QByteArray &bytes, PrinterCommands::Dialect dialect,
              GoOn &&goOn)
{
    constexpr qint64 ReportEvery = 4 << 20;
    qint64 nextReport = ReportEvery;
    PrinterCommands::scan(bytes, dialect, [&](const PrinterCommand &c) {
        summary.add(c);
        if (c.offset < nextReport)
            return true;
        nextReport = c.offset + ReportEvery;
        return goOn(int(c.offset * 30 / bytes.size()));
    });
    summary.finish();
}

// The hint that text read as UTF-8 was encoded twice, judged on the ranking's sample.
QString doubleEncodingHintOf(const QByteArray &bytes, const CommandSummary &summary,
                             const CodePageSelections &codePages, const QList<QByteArray> &offered)
{
    const QByteArray printed =
            EncodingRanking::textsOf(bytes, summary.textBounds, codePages, RankingSampleBytes)
                    .printed;
    return SettingsProposal::hintDoubleEncoding(decodeAs("UTF-8", printed), offered);
}

} // namespace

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
    CommandSummary summary(bytes, p.dialect);
    scanInto(summary, bytes, p.dialect, goOn);
    if (!goOn(30))
        return p;
    // Encodings, judged by the text between the commands and the stream's own selections.
    p.codePages = CodePageSelections::read(bytes, summary.codePageCommands, p.dialect);
    p.encodings = EncodingRanking::rank(
            bytes, summary.textBounds, p.codePages,
            forcedEncoding.isEmpty() ? offered : QList<QByteArray>{ forcedEncoding });
    if (!goOn(35) || p.encodings.isEmpty()) {
        if (!p.canceled)
            goOn(100);
        return p;
    }
    const Encoding &best = p.encodings.first();
    p.codePageWarning = best.warnings.join(QLatin1Char('\n'));
    if (forcedEncoding.isEmpty() && best.name == "UTF-8")
        p.doubleEncodingHint = doubleEncodingHintOf(bytes, summary, p.codePages, offered);
    const QString whole = decodeAs(best.name, bytes);
    p.text = whole;
    if (!goOn(45))
        return p;
    const CommandRules commandRuleSet = commandRulesOf(summary, bytes, whole, best.name);
    p.rules = commandRuleSet.rules + lineBreaksOf(summary);
    p.remaining = commandRuleSet.remaining;
    if (!goOn(55))
        return p;
    p.markerChoices =
            chooseMarkersOf(summary.evidence, whole, best.name, p.rules,
                            [&](int done, int steps) { return goOn(55 + 45 * done / steps); });
    if (p.canceled)
        return p;
    if (!goOn(100))
        return p;
    qCInfo(lcProposal, "over %lld bytes: encoding %s, %d marker choices, %d rules, %d leftovers",
           qint64(bytes.size()), p.encoding().constData(), int(p.markerChoices.size()),
           int(p.rules.size()), int(p.remaining.size()));
    return p;
}
