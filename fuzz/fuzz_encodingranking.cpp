// SPDX-License-Identifier: Apache-2.0
// The encoding ranking and the code-table selections on arbitrary bytes, in both command sets:
// every available encoding is in exactly one row, the scores lie between 0 and 1 and fall down
// the list (valid UTF-8 leads), the evidence keeps the printed text's shape, and the state in
// force never points past the selected tables.

#include "fuzzsupport.h"

#include "model/codepageselections.h"
#include "model/encodingranking.h"
#include "model/encodings.h"

#include <QSet>

using FuzzSupport::check;

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzSupport::startApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    static const QList<QByteArray> encodings = availableEncodings();
    for (const auto dialect : { PrinterCommands::EscPos, PrinterCommands::StarLine }) {
        const QVector<PrinterCommand> commands = PrinterCommands::scan(bytes, dialect);
        const CodePageSelections selections = CodePageSelections::read(bytes, commands, dialect);
        for (qint64 at = 0; at <= bytes.size(); at += qMax<qint64>(1, bytes.size() / 16)) {
            const CodePageSelections::State state = selections.stateAt(at);
            check(state.page >= -1 && state.page < selections.pages.size(), "state off the tables");
        }
        check(selections.switches >= selections.switchOffsets.size(),
              "more switches named than made");

        const EncodingRanking::Texts texts =
                EncodingRanking::textsOf(bytes, commands, selections, 4096);
        check(texts.evidence.size() == texts.printed.size(), "evidence of another shape");
        check(texts.frames.size() <= texts.printed.size(), "more frames than text");

        const QList<SettingsProposal::Encoding> rows =
                EncodingRanking::rank(bytes, commands, selections, encodings);
        QSet<QByteArray> named;
        for (int i = 0; i < rows.size(); ++i) {
            const SettingsProposal::Encoding &row = rows.at(i);
            check(row.score >= 0 && row.score <= 1, "score out of range");
            check(!row.evidence.isEmpty(), "a row without evidence");
            check(i == 0 || rows.at(i - 1).validUtf8 || row.score <= rows.at(i - 1).score,
                  "scores rise down the list");
            check(!named.contains(row.name), "an encoding in two rows");
            named.insert(row.name);
            for (const QByteArray &same : row.sameText) {
                check(!named.contains(same), "an encoding in two rows");
                named.insert(same);
            }
        }
        check(named.size() == encodings.size(), "an encoding missing from the rows");
    }
    return 0;
}
