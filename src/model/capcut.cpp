#include "model/capcut.h"

namespace {

// The start of the line after the one holding `from`, or -1.
int nextLine(const QString &text, int from)
{
    const int lineEnd = text.indexOf(QLatin1Char('\n'), from);
    return lineEnd < 0 ? -1 : lineEnd + 1;
}

// The first transaction start at or after enough, else the last one at or after least.
int transactionCut(const QVector<int> &starts, int least, int enough)
{
    int cut = -1;
    for (int start : starts) {
        if (start >= least) {
            cut = start;
            if (cut >= enough)
                break;
        }
    }
    return cut;
}

int nextCandidate(const CapCutInput &input, int after)
{
    for (int start : input.transactionStarts) {
        if (start > after)
            return start;
    }
    return nextLine(input.text, after);
}

qint64 bytesAt(const CapCutInput &input, int character)
{
    return character > 0 && character < input.text.size() ? input.bytesBefore(character) : -1;
}

} // namespace

CapCut chooseCapCut(const CapCutInput &input)
{
    CapCut cut;
    if (input.text.isEmpty() || input.neededBytes >= input.keptBytes)
        return cut;
    cut.character =
            transactionCut(input.transactionStarts, input.leastCharacter, input.enoughCharacter);
    if (cut.character < 0) {
        const int line = nextLine(input.text, input.leastCharacter);
        cut.character = line < 0 ? input.leastCharacter : line;
    }
    cut.byte = bytesAt(input, cut.character);
    // The characters were estimated from the bytes; a cut too early takes the next transaction
    // or line.
    for (int tries = 0; cut.byte >= 0 && cut.byte < input.neededBytes && tries < 64; ++tries) {
        cut.character = nextCandidate(input, cut.character);
        cut.byte = bytesAt(input, cut.character);
    }
    if (cut.byte < input.neededBytes) {
        cut.character = input.fallbackCharacter;
        cut.byte = input.fallbackByte;
    }
    return cut;
}
