// SPDX-License-Identifier: Apache-2.0
// tarnwick-check: checks a capture without a display. With --suggest it prints what the bytes
// suggest (encodings ranked, markers with the counts they give, rules, what the rules cannot
// clean); with --settings it cuts the capture with a saved settings file and prints the counts
// and each transaction's filtered text. --json prints the same as one JSON object.
//
// Exit codes: 0 when at least one complete transaction is cut, 2 when none, 1 on a usage or
// file error (with a message on stderr).

#include "app/version.h"
#include "model/capturestream.h"
#include "model/displaytext.h"
#include "model/encodings.h"
#include "model/inputfile.h"
#include "model/notation.h"
#include "model/settingsfile.h"
#include "model/settingsproposal.h"
#include "model/transactioncounts.h"
#include "model/terminaltext.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextCodec>

#include <cstdio>
#include <cstdlib>
#include <functional>

namespace {

// Messages quote names and values from outside, which reach the terminal only as text.
[[noreturn]] void fail(const QString &message)
{
    std::fprintf(stderr, "tarnwick-check: %s\n", terminalText(message).toUtf8().constData());
    // std::exit flushes stdout, so transactions cut() has already printed still come out before
    // the program ends. It does not unwind the stack, so the callers' locals are not destroyed. As
    // fail() never returns, the code after a failed check needs no else branch.
    std::exit(1);
}

// Stands in for QObject::tr, as these are free functions: it looks the text up under one fixed
// context. A count passed as n replaces %n in the text; the default of -1 leaves the text without
// a number.
QString tr(const char *text, const char *disambiguation = nullptr, int n = -1)
{
    return QCoreApplication::translate("tarnwick-check", text, disambiguation, n);
}

// A line of the output: what the display shows, a tab as a tab, anything else a terminal would
// act on (escapes, C1 controls, separators) by its name.
void print(const QString &line)
{
    // The tabs are taken out before terminalText sees the parts and put back afterwards. Passing
    // the whole line through it would treat a tab like the other control characters.
    QStringList parts = line.split(QLatin1Char('\t'));
    for (QString &part : parts)
        part = terminalText(part);
    std::fputs(parts.join(QLatin1Char('\t')).toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
}

// Reads a whole file into memory, with `limit` handed on to InputFile. Only the settings file
// comes this way; captures go through readCapture() or readLeadingPart(), which do not need to
// hold all of a large file.
QByteArray readFile(const QString &path, qint64 limit)
{
    const InputFile file = InputFile::read(path, limit);
    if (!file.ok)
        fail(tr("cannot read %1: %2").arg(path, file.error));
    return file.bytes;
}

// How a capture is read: in pieces, cut in a window of the wizard's cap, and proposed from its
// leading part. Tests set small sizes through the environment, so that a small capture crosses
// every boundary a large one does.
struct Reading
{
    // The three sizes are independent: `piece` is how much one read delivers, `window` how much
    // CaptureStream keeps while cutting, and `proposalPart` how much of the capture suggest()
    // looks at.
    qint64 piece = InputFile::CapturePiece;
    qint64 window = CaptureStream::defaultWindow();
    // "Suggest settings…" proposes from what the wizard keeps, at most its cap; so does the
    // checker, from the capture's first bytes (the proposal takes several times its input).
    qint64 proposalPart = CaptureStream::defaultWindow();

    static Reading fromEnvironment()
    {
        Reading r;
        // Takes a variable only when it is a whole decimal number above zero. "4096" gives 4096,
        // while an unset variable, "0", "-5" or "4k" all keep the fallback, which is the member's
        // own default.
        const auto size = [](const char *name, qint64 fallback) {
            bool ok = false;
            const qint64 value = qEnvironmentVariable(name).toLongLong(&ok);
            return ok && value > 0 ? value : fallback;
        };
        r.piece = size("TARNWICK_CHECK_PIECE_BYTES", r.piece);
        r.window = size("TARNWICK_CHECK_WINDOW_BYTES", r.window);
        r.proposalPart = size("TARNWICK_CHECK_PROPOSAL_BYTES", r.proposalPart);
        return r;
    }
};

QString megabytes(qint64 bytes)
{
    // Sizes below 1 MB get three decimals, so that small ones do not round to 0: 524288 bytes give
    // "0.500", while 33554432 bytes give "32".
    return QString::number(double(bytes) / (1024.0 * 1024.0), 'f',
                           bytes < qint64(1024) * 1024 ? 3 : 0);
}

// The whole capture, piece by piece, into `take`; fails with a message where it cannot be read.
void readCapture(const QString &path, const Reading &reading,
                 const std::function<void(const QByteArray &)> &take)
{
    QString error;
    if (!InputFile::readInPieces(
                path, reading.piece,
                [&](const QByteArray &piece) {
                    // Returning true asks for the next piece. This callback never stops the read
                    // itself, so a false result from readInPieces means an error and not an early
                    // end.
                    take(piece);
                    return true;
                },
                &error))
        fail(tr("cannot read %1: %2").arg(path, error));
}

// The capture's first `limit` bytes; `larger`: whether it holds more.
QByteArray readLeadingPart(const QString &path, const Reading &reading, bool *larger)
{
    QByteArray part;
    *larger = false;
    QString error;
    if (!InputFile::readInPieces(
                path, reading.piece,
                [&](const QByteArray &piece) {
                    // `part` never grows past the limit, so `room` is never negative. With a limit
                    // of 10 and pieces of 4 bytes, the third piece finds room for 2: it is cut to
                    // 2 bytes and `larger` is set. A capture of exactly 10 bytes ends with a piece
                    // of 2 that just fits, and `larger` stays false.
                    const qint64 room = reading.proposalPart - part.size();
                    if (piece.size() > room) {
                        // The cast to int loses nothing, because `room` is smaller than
                        // piece.size() in this branch.
                        part += piece.left(int(room));
                        *larger = true;
                        return false;
                    }
                    part += piece;
                    return true;
                },
                &error))
        fail(tr("cannot read %1: %2").arg(path, error));
    return part;
}

QString jsonText(const QJsonValue &value)
{
    // A value alone, as one line of JSON.
    const QByteArray array = QJsonDocument(QJsonArray{ value }).toJson(QJsonDocument::Compact);
    // QJsonDocument takes only an array or an object at its top, so the value was wrapped in an
    // array and the brackets are cut off here. For the text a, the array ["a"] is 5 bytes long and
    // mid(1, 3) leaves "a" with its quotes.
    return QString::fromUtf8(array.mid(1, array.size() - 2));
}

// Indexed by MarkerUsage, so the order must stay Start, End, Canceled. cut() uses these as the
// keys of its "problems" object.
const char *const markerKeys[] = { "start", "end", "canceled" };

// The JSON form of what countsLine() prints as text; a count added to one belongs in the other
// too. suggest() and cut() share both, so the two modes report the same counts.
QJsonObject countsObject(const TransactionCounts &c)
{
    QJsonObject o;
    o.insert(QStringLiteral("complete"), c.complete);
    o.insert(QStringLiteral("canceled"), c.canceled);
    o.insert(QStringLiteral("withoutStart"), c.withoutStart);
    o.insert(QStringLiteral("open"), c.open);
    o.insert(QStringLiteral("empty"), c.empty);
    return o;
}

QString countsLine(const TransactionCounts &c)
{
    return tr("complete %1, canceled %2, without Start %3, open %4, empty %5")
            .arg(c.complete)
            .arg(c.canceled)
            .arg(c.withoutStart)
            .arg(c.open)
            .arg(c.empty);
}

QString markerLine(const QString &label, const TransactionMarker &m)
{
    if (m.text.isEmpty())
        return tr("  %1: none").arg(label);
    // All three strings go into a single arg() call, which fills the places in one pass. With
    // chained calls, a "%3" inside a marker's own text would be taken for the place of the next
    // value.
    return tr("  %1: \"%2\" (%3)")
            .arg(label, visibleText(m.text),
                 m.matchType == MatchType::String ? tr("string") : tr("regular expression"));
}

QString ruleLine(const RuleEntry &r)
{
    const QString text = visibleText(r.text);
    // Actions other than a line break or ignoring fall to the default, which shows the replacement
    // text, so a new RuleAction without one needs its own case here.
    switch (r.action) {
    case RuleAction::Linebreak:
        return tr("\"%1\" as a line break").arg(text);
    case RuleAction::Ignore:
        return tr("\"%1\" ignored").arg(text);
    default:
        return tr("\"%1\" as \"%2\"").arg(text, visibleText(r.replacement));
    }
}

// Proposes settings from the leading part of the capture, counts transactions with them, and
// prints the result as JSON or text. `encoding` is empty when the option was not given. The return
// value is the program's exit code.
int suggest(const QString &path, const QByteArray &encoding, bool json, const Reading &reading)
{
    bool larger = false;
    const QByteArray capture = readLeadingPart(path, reading, &larger);
    const SettingsProposal p = SettingsProposal::propose(capture, availableEncodings(), encoding);
    // Stops before p.encoding() and the proposed rule are used, as they mean nothing without an
    // encoding. The exit code is then 1, not the 2 that stands for no complete transaction.
    if (p.encodings.isEmpty())
        fail(tr("no encoding can decode the capture"));
    const FilterRule rule = p.filterRule();
    // These counts hold as they are when the leading part was the whole capture. Otherwise the
    // second pass below replaces them, and captureBytes with them.
    TransactionCounts counts = p.counts();
    qint64 captureBytes = capture.size();
    if (larger) {
        // Proposed from the leading part, counted over the whole capture.
        CaptureStream stream(p.encoding(), rule, nullptr, reading.window);
        // The second pass reads from the first byte again, so the total is summed anew; adding to
        // the leading part's size would count those bytes twice.
        captureBytes = 0;
        readCapture(path, reading, [&](const QByteArray &piece) {
            captureBytes += piece.size();
            stream.append(piece);
        });
        // finish() tells the stream that no more bytes follow, so it must come after the last
        // append() and before counts() is read. cut() keeps the same order.
        stream.finish();
        counts = stream.counts();
    }
    if (json) {
        QJsonObject o;
        // The two sizes are equal when the proposal saw the whole capture; a smaller "bytes" tells
        // the reader that it saw only the beginning. Sizes and offsets are stored as double, which
        // holds whole numbers exactly up to 2^53.
        o.insert(QStringLiteral("proposedFrom"),
                 QJsonObject{ { QStringLiteral("bytes"), double(capture.size()) },
                              { QStringLiteral("captureBytes"), double(captureBytes) } });
        QJsonArray encodings;
        for (const SettingsProposal::Encoding &e : p.encodings) {
            QJsonObject entry;
            entry.insert(QStringLiteral("name"), QString::fromLatin1(e.name));
            // Keeps four decimals, as the text output does: 0.87654321 becomes 8765 and then
            // 0.8765.
            entry.insert(QStringLiteral("score"), qRound(e.score * 10000) / 10000.0);
            QJsonArray same;
            for (const QByteArray &name : e.sameText)
                same.append(QString::fromLatin1(name));
            entry.insert(QStringLiteral("sameText"), same);
            entry.insert(QStringLiteral("evidence"), e.evidence);
            entry.insert(QStringLiteral("tied"), e.tied);
            encodings.append(entry);
        }
        o.insert(QStringLiteral("encodings"), encodings);
        const CodePageSelections &pages = p.codePages;
        QJsonArray tables;
        for (const CodePageSelections::Page &t : pages.pages) {
            tables.append(QJsonObject{ { QStringLiteral("command"), t.command },
                                       { QStringLiteral("name"), t.name },
                                       { QStringLiteral("count"), t.count },
                                       { QStringLiteral("first"), double(t.firstOffset) } });
        }
        QJsonArray sets;
        for (const CodePageSelections::Page &t : pages.characterSets) {
            sets.append(QJsonObject{ { QStringLiteral("command"), t.command },
                                     { QStringLiteral("name"), t.name },
                                     { QStringLiteral("count"), t.count } });
        }
        QJsonArray switchOffsets;
        for (qint64 at : pages.switchOffsets)
            switchOffsets.append(double(at));
        o.insert(QStringLiteral("codeTables"),
                 QJsonObject{ { QStringLiteral("tables"), tables },
                              { QStringLiteral("switches"), pages.switches },
                              { QStringLiteral("switchOffsets"), switchOffsets },
                              { QStringLiteral("characterSets"), sets },
                              { QStringLiteral("kanjiOn"), pages.kanjiOn },
                              { QStringLiteral("kanjiOff"), pages.kanjiOff },
                              { QStringLiteral("kanjiSystem"), pages.kanjiSystem } });
        // cut() builds its markers and rules with the same two SettingsFile functions and
        // toNotation, so both modes write them in the same form. The rules here only gain a name
        // and a count.
        o.insert(QStringLiteral("markers"), SettingsFile::markersObject(rule.markers, toNotation));
        QJsonArray rules = SettingsFile::rulesArray(rule.rules, toNotation);
        // Pairs the rules by position, so p.filterRule() must give them in the same order and
        // number as p.rules. at() returns a copy, which is why the extended entry has to be stored
        // back into the array.
        for (int i = 0; i < rules.size(); ++i) {
            QJsonObject entry = rules.at(i).toObject();
            entry.insert(QStringLiteral("name"), p.rules.at(i).name);
            entry.insert(QStringLiteral("occurrences"), p.rules.at(i).occurrences);
            rules[i] = entry;
        }
        o.insert(QStringLiteral("rules"), rules);
        QJsonArray remaining;
        for (const SettingsProposal::Remaining &r : p.remaining) {
            QJsonObject entry;
            entry.insert(QStringLiteral("name"), r.name);
            entry.insert(QStringLiteral("bytes"), double(r.bytes));
            entry.insert(QStringLiteral("occurrences"), r.occurrences);
            remaining.append(entry);
        }
        o.insert(QStringLiteral("remaining"), remaining);
        o.insert(QStringLiteral("counts"), countsObject(counts));
        QJsonArray warnings;
        // Each text may hold several lines, and each line becomes a warning of its own.
        // SkipEmptyParts makes an empty text add nothing, so neither text needs a check first.
        for (const QString &w : { p.codePageWarning, p.doubleEncodingHint }) {
            const QStringList lines = w.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
            for (const QString &line : lines)
                warnings.append(line);
        }
        o.insert(QStringLiteral("warnings"), warnings);
        std::fputs(QJsonDocument(o).toJson(QJsonDocument::Indented).constData(), stdout);
    } else {
        if (larger) {
            print(tr("Proposed from the first %1 MB of the capture's %2 MB; the transactions "
                     "are counted over the whole capture.")
                          .arg(megabytes(capture.size()), megabytes(captureBytes)));
        }
        print(tr("Encodings, best first:"));
        for (int i = 0; i < p.encodings.size(); ++i) {
            const SettingsProposal::Encoding &e = p.encodings.at(i);
            QStringList names{ QString::fromLatin1(e.name) };
            for (const QByteArray &name : e.sameText)
                names << QString::fromLatin1(name);
            // The negative width pads the names on the right to 12 characters, which lines up the
            // scores; longer names are not cut and push their score to the right.
            QString line = QStringLiteral("  %1  %2  %3")
                                   .arg(names.join(QStringLiteral(" = ")), -12)
                                   .arg(e.score, 0, 'f', 4)
                                   .arg(e.evidence);
            // Only the first three encodings show a sample, to keep the ranking short.
            if (i < 3 && !e.sample.isEmpty())
                line += QStringLiteral("\n      ") + visibleText(e.sample);
            print(line);
        }
        if (!p.codePages.isEmpty())
            print(tr("Code tables: %1").arg(p.codePages.summary()));
        for (const QString &w : { p.codePageWarning, p.doubleEncodingHint }) {
            const QStringList lines = w.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
            for (const QString &line : lines)
                print(tr("Warning: %1").arg(line));
        }
        print(tr("Markers:"));
        print(markerLine(tr("Start"), rule.markers.value(MarkerUsage::Start)));
        print(markerLine(tr("End"), rule.markers.value(MarkerUsage::End)));
        print(markerLine(tr("Canceled"), rule.markers.value(MarkerUsage::Canceled)));
        print(tr("  Transactions: %1").arg(countsLine(counts)));
        // Starts at 1, so the first choice is not offered as an alternative. These counts come
        // from the proposal and cover only the part it read: the pass over the whole capture ran
        // with the proposed rule alone, hence the different wording when `larger` is set.
        for (int i = 1; i < p.markerChoices.size(); ++i)
            print((larger ? tr("  Also possible: %1 (in the first part: %2)")
                          : tr("  Also possible: %1 (%2)"))
                          .arg(p.markerChoices.at(i).description,
                               countsLine(p.markerChoices.at(i).counts)));
        print(tr("Rules:"));
        // The occurrences go in as n, so tr() fills %n first ("3 times") and the single arg() call
        // then fills the other two places.
        for (const SettingsProposal::Rule &r : p.rules)
            print(tr("  %1  %2, %n times", nullptr, r.occurrences).arg(ruleLine(r.entry), r.name));
        print(tr("What the rules cannot clean:"));
        if (p.remaining.isEmpty())
            print(tr("  nothing"));
        for (const SettingsProposal::Remaining &r : p.remaining)
            print(tr("  %1: %2 bytes, %n times", nullptr, r.occurrences).arg(r.name).arg(r.bytes));
    }
    // Uses the counts over the whole capture where there was a second pass, so a capture whose
    // first complete transaction lies beyond the leading part still gives 0.
    return counts.complete > 0 ? 0 : 2;
}

// Reads and checks the settings, then streams the capture through CaptureStream, printing
// transactions from its callback and the totals after finish(). `encoding` is passed by value
// because the settings file's own may take its place.
int cut(const QString &path, const QString &settingsPath, QByteArray encoding, bool json,
        const Reading &reading)
{
    const SettingsFile::Contents settings =
            SettingsFile::read(readFile(settingsPath, InputFile::SettingsLimit));
    if (!settings.ok)
        fail(tr("%1: %2").arg(settingsPath, settings.error));
    // An encoding from the command line wins over the one in the settings file. main() has checked
    // only the command line's, so the check below is what catches an unknown name in the file.
    if (encoding.isEmpty())
        encoding = settings.encoding;
    if (!QTextCodec::codecForName(encoding))
        fail(tr("unknown encoding '%1'").arg(QString::fromLatin1(encoding)));

    // Printed as each transaction becomes final, so that a capture of any size is printed in
    // the memory of its window; the counts and the markers' problems follow at the end.
    bool begun = false;
    // Prints the head of the output once, however often it is called. It waits for the first piece
    // so that a capture that cannot be opened leaves stdout empty.
    const auto begin = [&]() {
        if (begun)
            return;
        begun = true;
        if (json) {
            // The JSON object is put together as text because the transactions are not kept. The
            // "[" stays open here and is closed after the last transaction; the values go through
            // jsonText(), which quotes and escapes them.
            std::printf("{\n    \"encoding\": %s,\n    \"markers\": %s,\n    \"rules\": %s,\n"
                        "    \"transactions\": [",
                        jsonText(QString::fromLatin1(encoding)).toUtf8().constData(),
                        jsonText(SettingsFile::markersObject(settings.rule.markers, toNotation))
                                .toUtf8()
                                .constData(),
                        jsonText(SettingsFile::rulesArray(settings.rule.rules, toNotation))
                                .toUtf8()
                                .constData());
        } else {
            print(tr("Encoding: %1").arg(QString::fromLatin1(encoding)));
        }
    };
    CaptureStream stream(
            encoding, settings.rule,
            [&](const CaptureStream::Transaction &t) {
                if (json) {
                    const QJsonObject entry{ { QStringLiteral("text"), t.filtered },
                                             { QStringLiteral("canceled"), t.canceled } };
                    // The comma goes before an entry, as the callback cannot know which
                    // transaction is the last. This relies on the numbers starting at 1: number 1
                    // follows the "[" directly, number 2 begins with a comma.
                    std::printf("%s\n        %s", t.number > 1 ? "," : "",
                                jsonText(entry).toUtf8().constData());
                    return;
                }
                print(QString());
                print(t.canceled ? tr("Transaction %1 (canceled):").arg(t.number)
                                 : tr("Transaction %1:").arg(t.number));
                // Line by line as the display shows it.
                const QStringList lines = displayLines(t.filtered);
                for (const QString &line : lines)
                    print(QStringLiteral("  ") + line);
            },
            reading.window);
    readCapture(path, reading, [&](const QByteArray &piece) {
        // The file is open and a regular file: what is printed now belongs to it.
        begin();
        // The callback may run inside append(), so begin() has to come first or a transaction
        // would be printed ahead of the head.
        stream.append(piece);
    });
    // Covers an empty capture, for which no piece may arrive; after any piece this call does
    // nothing.
    begin();
    // Must come before the counts, problems and lost characters are read, and before the JSON
    // array is closed, since it can still complete what the stream holds.
    stream.finish();
    const TransactionCounts counts = stream.counts();
    const QStringList problems = stream.problems();
    const QString lostLine = stream.charactersLost() > 0
            ? tr("text left the window of %1 MB before its transaction was complete (%2 "
                 "characters): a transaction longer than the window loses its oldest text, as "
                 "in the wizard beyond its cap.")
                      .arg(megabytes(stream.window()))
                      .arg(stream.charactersLost())
            : QString();
    if (json) {
        QJsonObject problemsObject;
        // All three keys are written whether or not there is a problem: null stands for none.
        // value() gives an empty text for an index the list does not have, so a shorter list also
        // ends up as null.
        for (int usage = MarkerUsage::Start; usage <= MarkerUsage::Canceled; ++usage) {
            const QString problem = problems.value(usage);
            problemsObject.insert(QLatin1String(markerKeys[usage]),
                                  problem.isEmpty() ? QJsonValue() : QJsonValue(problem));
        }
        const QJsonObject window{ { QStringLiteral("bytes"), double(stream.window()) },
                                  { QStringLiteral("charactersLost"),
                                    double(stream.charactersLost()) } };
        // The line break goes before the "]" only after at least one transaction, so an array
        // without any is printed as [].
        std::printf("%s],\n    \"counts\": %s,\n    \"problems\": %s,\n    \"window\": %s\n}\n",
                    stream.transactionCount() > 0 ? "\n    " : "",
                    jsonText(countsObject(counts)).toUtf8().constData(),
                    jsonText(problemsObject).toUtf8().constData(),
                    jsonText(window).toUtf8().constData());
    } else {
        // As the wizard says them under its rule table.
        const QString words[] = { tr("Start marker: %1"), tr("End marker: %1"),
                                  tr("Canceled marker: %1") };
        print(QString());
        for (int usage = MarkerUsage::Start; usage <= MarkerUsage::Canceled; ++usage) {
            const QString problem = problems.value(usage);
            if (!problem.isEmpty())
                print(words[usage].arg(problem));
        }
        if (!lostLine.isEmpty())
            print(tr("Warning: %1").arg(lostLine));
        print(tr("Transactions: %1").arg(countsLine(counts)));
    }
    return counts.complete > 0 ? 0 : 2;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tarnwick-check"));
    QCoreApplication::setApplicationVersion(QStringLiteral(TARNWICK_DISPLAY_VERSION));
    QCommandLineParser parser;
    // Holds the built-in sizes for the help texts. Sizes from the environment are read only after
    // parsing, so they do not change what --help says.
    const Reading defaults;
    parser.setApplicationDescription(
            tr("Checks a capture of a Transaction Device's bytes without a display.\n"
               "Exit code 0 when at least one complete transaction is cut, 2 when none, 1 on a "
               "usage or file error.")
            + QLatin1Char('\n')
            + tr("A capture of any size is read in pieces and cut in a window of %1 MB; each "
                 "transaction is printed once it is complete, the counts at the end.")
                      .arg(defaults.window / (qint64(1024) * 1024)));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("CAPTURE"), tr("The saved bytes."));
    parser.addOption({ QStringLiteral("suggest"),
                       tr("Print the proposed encoding, markers and rules and what they give "
                          "(proposed from the first %1 MB, counted over the whole capture).")
                               .arg(defaults.proposalPart / (qint64(1024) * 1024)) });
    parser.addOption({ QStringLiteral("settings"),
                       tr("Cut the capture with this settings file (saved by the wizard)."),
                       QStringLiteral("FILE") });
    parser.addOption({ QStringLiteral("encoding"), tr("Decode with this encoding."),
                       QStringLiteral("NAME") });
    parser.addOption({ QStringLiteral("json"), tr("Print one JSON object.") });
    // parse() only reports errors, where process() would print them and exit itself; this way they
    // go through fail() like the program's other messages. The help and version options must
    // therefore be handled by hand below.
    if (!parser.parse(QCoreApplication::arguments()))
        fail(parser.errorText());
    // Qt's own handling prints --help-all with its standard options and ends the program.
    if (parser.isSet(QStringLiteral("help-all")))
        parser.process(QCoreApplication::arguments());
    // showHelp() and showVersion() end the program. They come before the checks on the arguments,
    // so that --help works without a capture file.
    if (parser.isSet(QStringLiteral("help")))
        parser.showHelp(0);
    if (parser.isSet(QStringLiteral("version")))
        parser.showVersion();
    const QStringList positional = parser.positionalArguments();
    if (positional.size() != 1)
        fail(tr("give exactly one capture file (see --help)"));
    const bool suggesting = parser.isSet(QStringLiteral("suggest"));
    const bool cutting = parser.isSet(QStringLiteral("settings"));
    // Equal means both options or neither: each run does exactly one of the two jobs.
    if (suggesting == cutting)
        fail(tr("give either --suggest or --settings FILE (see --help)"));
    const QByteArray encoding = parser.value(QStringLiteral("encoding")).toLatin1();
    // Checks only a name that was given. Without the option `encoding` stays empty, which cut()
    // takes as a request for the settings file's encoding.
    if (parser.isSet(QStringLiteral("encoding")) && !QTextCodec::codecForName(encoding))
        fail(tr("unknown encoding '%1'").arg(parser.value(QStringLiteral("encoding"))));
    const Reading reading = Reading::fromEnvironment();
    const bool json = parser.isSet(QStringLiteral("json"));
    const int code = suggesting ? suggest(positional.first(), encoding, json, reading)
                                : cut(positional.first(), parser.value(QStringLiteral("settings")),
                                      encoding, json, reading);
    std::fflush(stdout);
    return code;
}
