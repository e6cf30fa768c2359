// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "model/codepageselections.h"
#include "model/filterrule.h"
#include "model/printercommands.h"
#include "model/transactioncounts.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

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

    QByteArray encoding() const
    {
        return encodings.isEmpty() ? QByteArray() : encodings.first().name;
    }
    FilterRule filterRule() const;
    // The counts the proposed encoding, markers and rules give.
    TransactionCounts counts() const;

    // The proposal for the bytes, choosing among the given encoding names (those without a
    // codec are left out). With a forced encoding only the markers and rules are proposed,
    // for the text in that encoding.
    static SettingsProposal propose(const QByteArray &bytes, const QList<QByteArray> &offered,
                                    const QByteArray &forcedEncoding = QByteArray());

    // How well a decoding reads, from 0 to 1 (exposed for the tests).
    static double decodingScore(const QString &text, const QByteArray &encoding);
};
