// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "model/codepageselections.h"
#include "model/filterrule.h"
#include "model/printercommands.h"
#include "model/transactioncounts.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

// What the received bytes suggest: the encodings ranked by how well they decode the text
// between the printer commands, markers made of the commands found, an ignore rule for every
// fixed command sequence, line breaks for the line ends in use, and, apart, what plain rules
// cannot clean. Everything proposed is made of markers and plain rules, as the user enters them.
struct SettingsProposal
{
    struct Encoding
    {
        QByteArray name;
        double score = 0; // 1 is a clean decoding, lower is worse
        bool validUtf8 = false; // multi-byte UTF-8 without a fault: it leads whatever the scores
        QString sample; // a line of the text decoded with it
        QList<QByteArray> sameText; // other encodings that decode this stream to the same text
        QString evidence; // why it ranks where it does, in a few words
        QStringList warnings; // what it will show wrongly, and what the stream itself selects
        bool tied = false; // another text reads exactly as well
    };
    struct Markers
    {
        QString description; // what the proposal is made of
        QList<TransactionMarker> markers; // Start, End and Canceled, in that order
        TransactionCounts counts;
    };
    struct Rule
    {
        RuleEntry entry;
        QString name; // "ESC ! n — print mode"
        int occurrences = 0;
    };
    struct Remaining
    {
        QString name;
        qint64 bytes = 0;
        int occurrences = 0;
    };

    PrinterCommands::Dialect dialect = PrinterCommands::EscPos;
    QList<Encoding> encodings; // best first
    CodePageSelections codePages; // the code tables and kanji mode the stream selects
    QString codePageWarning; // the first encoding's warnings, one a line
    QString doubleEncodingHint; // the text looks encoded twice
    QList<Markers> markerChoices; // best first; the first is the proposal
    QList<Rule> rules; // in the order they are to be applied
    QList<Remaining> remaining;
    // The whole stream in the proposed encoding, as the wizard decodes it: what the markers and
    // rules were made for and the counts come from.
    QString text;
    // The work was stopped by the progress callback: the other fields are incomplete and are
    // not to be shown or applied.
    bool canceled = false;

    QByteArray encoding() const
    {
        return encodings.isEmpty() ? QByteArray() : encodings.first().name;
    }
    FilterRule filterRule() const;
    // The counts the proposed encoding, markers and rules give.
    TransactionCounts counts() const;

    // Told how far propose() has come, from 0 to 100, never falling; returns false to stop it.
    using Progress = std::function<bool(int percent)>;

    // The proposal for the bytes, choosing among the given encoding names (those without a
    // codec are left out). With a forced encoding only the markers and rules are proposed,
    // for the text in that encoding.
    //
    // A function of its arguments alone: it touches no QObject, no GUI and no shared state it
    // changes, so it may run on any thread, several at once, each on its own copy of the bytes
    // (a QByteArray copy is enough: it is never written). `progress`, when given, is called on
    // the calling thread between the stages and along the long ones, with 100 once the
    // proposal is complete; when it returns false, propose() stops at the next such point and
    // returns at once with `canceled` set. Without it the result is the same as with a
    // callback that always returns true.
    static SettingsProposal propose(const QByteArray &bytes, const QList<QByteArray> &offered,
                                    const QByteArray &forcedEncoding = QByteArray(),
                                    const Progress &progress = Progress());

    // The stages of propose(), in order; each a function of values.

    // The bytes between the commands (each stretch ended by a line feed), at most `cap` of them:
    // what the encodings are judged by.
    static QByteArray textBetween(const QByteArray &bytes, const QVector<PrinterCommand> &commands,
                                  int cap);
    // Empty unless the text, decoded as UTF-8, reads as a multi-byte encoding of `offered`
    // read as ISO-8859-1 and sent as UTF-8.
    static QString hintDoubleEncoding(const QString &bestText, const QList<QByteArray> &offered);
    struct CommandRules
    {
        QList<Rule> rules; // longest sequence first
        QList<Remaining> remaining; // most bytes first
    };
    // An ignore rule for every distinct fixed command sequence, a line break or a space for
    // those that move the print position; what no plain rule can clean apart. `whole` is the
    // whole stream decoded with `encoding`.
    static CommandRules commandRules(const QByteArray &bytes,
                                     const QVector<PrinterCommand> &commands, const QString &whole,
                                     const QByteArray &encoding);
    // A line break rule for each line end in use (CR LF, CR, LF), with its count.
    static QList<Rule> lineBreaks(const QByteArray &bytes, const QVector<PrinterCommand> &commands);
    // The marker choices, best first, counted with `rules` applied: a transaction with nothing
    // left after them counts as empty.
    static QList<Markers> chooseMarkers(const QByteArray &bytes,
                                        const QVector<PrinterCommand> &commands,
                                        PrinterCommands::Dialect dialect, const QString &whole,
                                        const QByteArray &encoding, const QList<Rule> &rules);
    // The counts of `markers` on `text`, a transaction whose body `rules` leave blank counting
    // as empty.
    static TransactionCounts countsWithRules(const QString &text,
                                             const QList<TransactionMarker> &markers,
                                             const QList<RuleEntry> &rules);
    // The line that some of the transactions carry and the others lack and that reads as a
    // voiding ("*** VOID ***", "Annulé"), with how many carry it; empty when there is none.
    static QPair<QString, int> voidingLine(const QStringList &transactionTexts);
};
