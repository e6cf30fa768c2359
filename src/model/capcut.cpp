// SPDX-License-Identifier: Apache-2.0
#include "model/capcut.h"

namespace {

// The start of the first line after `from` where a cut cuts no occurrence, or -1.
int nextLine(const CapCutInput &input, int from)
{
    while (from >= 0) {
        const int lineEnd = input.text.indexOf(QLatin1Char('\n'), from);
        if (lineEnd < 0)
            return -1;
        if (input.canCutAt(lineEnd + 1))
            return lineEnd + 1;
        from = lineEnd + 1;
    }
    return -1;
}

// The first transaction start at or after enough, else the last one at or after least.
int transactionCut(const CapCutInput &input, int least, int enough)
{
    int cut = -1;
    for (int start : input.transactionStarts) {
        if (start >= least && input.canCutAt(start)) {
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
        if (start > after && input.canCutAt(start))
            return start;
    }
    return nextLine(input, after);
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
    cut.character = transactionCut(input, input.leastCharacter, input.enoughCharacter);
    if (cut.character < 0) {
        const int line = nextLine(input, input.leastCharacter);
        cut.character = line < 0 ? input.leastCharacter : line;
    }
    cut.byte = bytesAt(input, cut.character);
    // The characters were estimated from the bytes; a cut too early takes the next transaction
    // or line.
    for (int tries = 0; cut.byte >= 0 && cut.byte < input.neededBytes && tries < 64; ++tries) {
        cut.character = nextCandidate(input, cut.character);
        cut.byte = bytesAt(input, cut.character);
    }
    // No transaction or line to cut at: the first character from the needed bytes on at which
    // no marker's occurrence is cut.
    for (int at = input.leastCharacter, tries = 0;
         (cut.byte < input.neededBytes || !input.canCutAt(cut.character)) && tries < 256
         && at < input.text.size();
         ++at, ++tries) {
        if (input.canCutAt(at) && !input.text.at(at).isLowSurrogate()) {
            cut.character = at;
            cut.byte = bytesAt(input, at);
        }
    }
    if (cut.byte < input.neededBytes) {
        // Not certain where that character's bytes begin: the nearest known place.
        cut = CapCut();
        for (const auto &place : input.knownPlaces) {
            if (place.first >= input.neededBytes && place.first < input.keptBytes
                && input.canCutAt(place.second)) {
                cut.byte = place.first;
                cut.character = place.second;
                break;
            }
        }
    }
    return cut;
}
