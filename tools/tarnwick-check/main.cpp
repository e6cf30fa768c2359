// SPDX-License-Identifier: Apache-2.0
// tarnwick-check: checks a capture without a display. With --suggest it prints what the bytes
// suggest (encodings ranked, markers with the counts they give, rules, what the rules cannot
// clean); with --settings it cuts the capture with a saved settings file and prints the counts
// and each transaction's filtered text. --json prints the same as one JSON object.
//
// Exit codes: 0 when at least one complete transaction is cut, 2 when none, 1 on a usage or
// file error (with a message on stderr).

#include "app/version.h"
#include "model/capturecheck.h"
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

namespace {

// Messages quote names and values from outside, which reach the terminal only as text.
[[noreturn]] void fail(const QString &message)
{
    std::fprintf(stderr, "tarnwick-check: %s\n", terminalText(message).toUtf8().constData());
    std::exit(1);
}

QString tr(const char *text, const char *disambiguation = nullptr, int n = -1)
{
    return QCoreApplication::translate("tarnwick-check", text, disambiguation, n);
}

// A line of the output: what the display shows, a tab as a tab, anything else a terminal would
// act on (escapes, C1 controls, separators) by its name.
void print(const QString &line)
{
    QStringList parts = line.split(QLatin1Char('\t'));
    for (QString &part : parts)
        part = terminalText(part);
    std::fputs(parts.join(QLatin1Char('\t')).toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
}

QByteArray readFile(const QString &path, qint64 limit)
{
    const InputFile file = InputFile::read(path, limit);
    if (!file.ok)
        fail(tr("cannot read %1: %2").arg(path, file.error));
    return file.bytes;
}

const char *const markerKeys[] = { "start", "end", "canceled" };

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
    return tr("  %1: \"%2\" (%3)")
            .arg(label, visibleText(m.text),
                 m.matchType == MatchType::String ? tr("string") : tr("regular expression"));
}

QString ruleLine(const RuleEntry &r)
{
    const QString text = visibleText(r.text);
    switch (r.action) {
    case RuleAction::Linebreak:
        return tr("\"%1\" as a line break").arg(text);
    case RuleAction::Ignore:
        return tr("\"%1\" ignored").arg(text);
    default:
        return tr("\"%1\" as \"%2\"").arg(text, visibleText(r.replacement));
    }
}

int suggest(const QByteArray &capture, const QByteArray &encoding, bool json)
{
    const SettingsProposal p = SettingsProposal::propose(capture, availableEncodings(), encoding);
    if (p.encodings.isEmpty())
        fail(tr("no encoding can decode the capture"));
    const FilterRule rule = p.filterRule();
    const TransactionCounts counts = p.counts();
    if (json) {
        QJsonObject o;
        QJsonArray encodings;
        for (const SettingsProposal::Encoding &e : p.encodings) {
            QJsonObject entry;
            entry.insert(QStringLiteral("name"), QString::fromLatin1(e.name));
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
        o.insert(QStringLiteral("markers"), SettingsFile::markersObject(rule.markers, toNotation));
        QJsonArray rules = SettingsFile::rulesArray(rule.rules, toNotation);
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
        for (const QString &w : { p.codePageWarning, p.doubleEncodingHint }) {
            const QStringList lines = w.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
            for (const QString &line : lines)
                warnings.append(line);
        }
        o.insert(QStringLiteral("warnings"), warnings);
        std::fputs(QJsonDocument(o).toJson(QJsonDocument::Indented).constData(), stdout);
    } else {
        print(tr("Encodings, best first:"));
        for (int i = 0; i < p.encodings.size(); ++i) {
            const SettingsProposal::Encoding &e = p.encodings.at(i);
            QStringList names{ QString::fromLatin1(e.name) };
            for (const QByteArray &name : e.sameText)
                names << QString::fromLatin1(name);
            QString line = QStringLiteral("  %1  %2  %3")
                                   .arg(names.join(QStringLiteral(" = ")), -12)
                                   .arg(e.score, 0, 'f', 4)
                                   .arg(e.evidence);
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
        for (int i = 1; i < p.markerChoices.size(); ++i)
            print(tr("  Also possible: %1 (%2)")
                          .arg(p.markerChoices.at(i).description,
                               countsLine(p.markerChoices.at(i).counts)));
        print(tr("Rules:"));
        for (const SettingsProposal::Rule &r : p.rules)
            print(tr("  %1  %2, %n times", nullptr, r.occurrences).arg(ruleLine(r.entry), r.name));
        print(tr("What the rules cannot clean:"));
        if (p.remaining.isEmpty())
            print(tr("  nothing"));
        for (const SettingsProposal::Remaining &r : p.remaining)
            print(tr("  %1: %2 bytes, %n times", nullptr, r.occurrences).arg(r.name).arg(r.bytes));
    }
    return counts.complete > 0 ? 0 : 2;
}

int cut(const QByteArray &capture, const QString &settingsPath, QByteArray encoding, bool json)
{
    const SettingsFile::Contents settings =
            SettingsFile::read(readFile(settingsPath, InputFile::SettingsLimit));
    if (!settings.ok)
        fail(tr("%1: %2").arg(settingsPath, settings.error));
    if (encoding.isEmpty())
        encoding = settings.encoding;
    if (!QTextCodec::codecForName(encoding))
        fail(tr("unknown encoding '%1'").arg(QString::fromLatin1(encoding)));
    const CaptureCheck check = CaptureCheck::of(capture, encoding, settings.rule);
    const ExtractionResult &extraction = check.extraction;
    const TransactionCounts &counts = check.counts;
    if (json) {
        QJsonObject o;
        o.insert(QStringLiteral("encoding"), QString::fromLatin1(encoding));
        o.insert(QStringLiteral("markers"),
                 SettingsFile::markersObject(settings.rule.markers, toNotation));
        o.insert(QStringLiteral("rules"),
                 SettingsFile::rulesArray(settings.rule.rules, toNotation));
        o.insert(QStringLiteral("counts"), countsObject(counts));
        QJsonObject problems;
        for (int usage = MarkerUsage::Start; usage <= MarkerUsage::Canceled; ++usage) {
            const QString problem = extraction.problems.value(usage);
            problems.insert(QLatin1String(markerKeys[usage]),
                            problem.isEmpty() ? QJsonValue() : QJsonValue(problem));
        }
        o.insert(QStringLiteral("problems"), problems);
        QJsonArray transactions;
        for (int i = 0; i < extraction.transactions.size(); ++i) {
            QJsonObject entry;
            entry.insert(QStringLiteral("text"), check.filtered.at(i));
            entry.insert(QStringLiteral("canceled"), extraction.places.at(i).canceled);
            transactions.append(entry);
        }
        o.insert(QStringLiteral("transactions"), transactions);
        std::fputs(QJsonDocument(o).toJson(QJsonDocument::Indented).constData(), stdout);
    } else {
        print(tr("Encoding: %1").arg(QString::fromLatin1(encoding)));
        // As the wizard says them under its rule table.
        const QString words[] = { tr("Start marker: %1"), tr("End marker: %1"),
                                  tr("Canceled marker: %1") };
        for (int usage = MarkerUsage::Start; usage <= MarkerUsage::Canceled; ++usage) {
            const QString problem = extraction.problems.value(usage);
            if (!problem.isEmpty())
                print(words[usage].arg(problem));
        }
        print(tr("Transactions: %1").arg(countsLine(counts)));
        for (int i = 0; i < extraction.transactions.size(); ++i) {
            print(QString());
            print(extraction.places.at(i).canceled ? tr("Transaction %1 (canceled):").arg(i + 1)
                                                   : tr("Transaction %1:").arg(i + 1));
            // Line by line as the display shows it.
            const QStringList lines = displayLines(check.filtered.at(i));
            for (const QString &line : lines)
                print(QStringLiteral("  ") + line);
        }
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
    parser.setApplicationDescription(
            tr("Checks a capture of a Transaction Device's bytes without a display.\n"
               "Exit code 0 when at least one complete transaction is cut, 2 when none, 1 on a "
               "usage or file error."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("CAPTURE"), tr("The saved bytes."));
    parser.addOption({ QStringLiteral("suggest"),
                       tr("Print the proposed encoding, markers and rules and what they give.") });
    parser.addOption({ QStringLiteral("settings"),
                       tr("Cut the capture with this settings file (saved by the wizard)."),
                       QStringLiteral("FILE") });
    parser.addOption({ QStringLiteral("encoding"), tr("Decode with this encoding."),
                       QStringLiteral("NAME") });
    parser.addOption({ QStringLiteral("json"), tr("Print one JSON object.") });
    if (!parser.parse(QCoreApplication::arguments()))
        fail(parser.errorText());
    // Qt's own handling prints --help-all with its standard options and ends the program.
    if (parser.isSet(QStringLiteral("help-all")))
        parser.process(QCoreApplication::arguments());
    if (parser.isSet(QStringLiteral("help")))
        parser.showHelp(0);
    if (parser.isSet(QStringLiteral("version")))
        parser.showVersion();
    const QStringList positional = parser.positionalArguments();
    if (positional.size() != 1)
        fail(tr("give exactly one capture file (see --help)"));
    const bool suggesting = parser.isSet(QStringLiteral("suggest"));
    const bool cutting = parser.isSet(QStringLiteral("settings"));
    if (suggesting == cutting)
        fail(tr("give either --suggest or --settings FILE (see --help)"));
    const QByteArray encoding = parser.value(QStringLiteral("encoding")).toLatin1();
    if (parser.isSet(QStringLiteral("encoding")) && !QTextCodec::codecForName(encoding))
        fail(tr("unknown encoding '%1'").arg(parser.value(QStringLiteral("encoding"))));
    const QByteArray capture = readFile(positional.first(), InputFile::CaptureLimit);
    const bool json = parser.isSet(QStringLiteral("json"));
    const int code = suggesting
            ? suggest(capture, encoding, json)
            : cut(capture, parser.value(QStringLiteral("settings")), encoding, json);
    std::fflush(stdout);
    return code;
}
