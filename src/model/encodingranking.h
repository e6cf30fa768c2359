// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "model/codepageselections.h"
#include "model/settingsproposal.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVector>

// Ranks encodings by the text the printer prints between its commands, leaving out what is no
// language: graphics, box drawing and frame lines in the code table the stream selects. Two
// kinds of evidence are weighed: this project's own signs of a wrong decoding (characters that
// cannot be, symbols inside words, words of mixed scripts, rare ideographs) and ICU's charset
// detector, whose language models tell apart decodings that both look clean. Encodings that
// decode the stream to the same text make one row.
class EncodingRanking
{
public:
    struct Texts
    {
        QByteArray printed; // the text between the commands, each stretch ended by a line feed
        QByteArray evidence; // the same without the frames, box drawing and graphics
        QByteArray frames; // what was left out, one line feed between stretches
        int highBytes = 0; // bytes of 0x80 and above in the evidence
        bool c1Bytes = false; // the evidence holds bytes 0x80 to 0x9F
        // The distinct bytes above ASCII printed in each selected table (-1: before any).
        QHash<int, QByteArray> highBytesByPage;
        // How many bytes were left out as frames or graphics in each table (-1: before any).
        QHash<int, int> framesByPage;
        // Bytes sent after an FS . that the Shift JIS code system ignores which the printer
        // takes as two-byte characters (0x80 and above, less the half-width katakana); in which
        // tables they were meant.
        int twoByteAfterOff = 0;
        QList<int> pagesAfterOff;
        int blockGraphics = 0; // Star's block graphics bytes, left out as frames
    };
    // At most cap bytes of text are taken, enough to tell encodings apart on large captures.
    static Texts textsOf(const QByteArray &bytes, const QVector<PrinterCommand> &commands,
                         const CodePageSelections &selections, int cap);

    // ICU's charset detector on the text, its answers mapped to the given names: confidence
    // from 0 to 100 and, where it says, the language (ISO 639 code).
    struct Detection
    {
        QHash<QByteArray, int> confidence;
        QHash<QByteArray, QByteArray> language;
        int best = 0;
        QByteArray bestName; // the name with the best confidence
    };
    static Detection detect(const QByteArray &text, const QList<QByteArray> &names);

    // The candidates ranked, best first, one row per distinct decoding, each with its evidence
    // and its warnings.
    static QList<SettingsProposal::Encoding> rank(const QByteArray &bytes,
                                                  const QVector<PrinterCommand> &commands,
                                                  const CodePageSelections &selections,
                                                  const QList<QByteArray> &candidates);

    // How well a decoding reads, from 0 to 1, by the project's own signs alone.
    static double score(const QString &text, const QByteArray &encoding);
    static bool isMultiByte(const QByteArray &encoding);

private:
    // The steps of rank(): the candidates decoded, grouped into rows by the text they show,
    // weighed, and each row told with its evidence and warnings. Members rather than file-local
    // functions so that their texts are translated in this class's context.
    struct Candidate;
    struct Row;
    struct Ranking;
    static QString countText(int n);
    static QVector<Candidate> candidatesOf(const Texts &t, const QList<QByteArray> &names);
    static QVector<Row> rowsOf(const QVector<Candidate> &decoded, bool noText);
    static void weighSelection(Row &row, const Ranking &r);
    static void weigh(Row &row, const Ranking &r);
    static bool ranksBefore(const Row &a, const Row &b);
    static void sortMarkingTies(QVector<Row> &rows);
    static QStringList commonWarnings(const CodePageSelections &selections);
    static QStringList reasonsFor(const Row &row, const Candidate &c, const Ranking &r);
    static QString evidenceOf(const Row &row, const Candidate &c, const Ranking &r);
    static QString misreadPageWarning(const CodePageSelections::Page &page, const QByteArray &high,
                                      const Candidate &c, const QVector<Candidate> &decoded);
    static QStringList pageWarnings(const Row &row, const Candidate &c, const Ranking &r);
    static QString unofferedPageWarning(const Row &row, const Candidate &c, const Ranking &r,
                                        double bestScore);
    static QString kanjiWarning(const Candidate &c, const CodePageSelections &selections);
    static QString ignoredOffWarning(const Ranking &r);
    static QString blockGraphicsWarning(const Candidate &c, const Ranking &r);
    static QString tieWarning(const Row &row, const Candidate &c, const QVector<Row> &rows,
                              const QVector<Candidate> &decoded);
    static QStringList warningsFor(const Row &row, const Candidate &c, const Ranking &r,
                                   const QVector<Row> &rows);
    static SettingsProposal::Encoding proposalOf(const Row &row, const Ranking &r,
                                                 const QVector<Row> &rows,
                                                 const QByteArray &sample);
};
