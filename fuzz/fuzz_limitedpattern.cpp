// SPDX-License-Identifier: Apache-2.0
// A user's pattern under the program's limits: any pattern compiles or is refused with a reason,
// a refused one finds nothing, a pattern that starts with a setting of its own is refused, and a
// search of it over any text ends (libFuzzer's time and memory limits catch one that does not).

#include "fuzzsupport.h"

#include "model/limitedpattern.h"

#include <QRegularExpressionMatchIterator>

using FuzzSupport::check;

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzSupport::startApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider in(data, size);
    const bool caseless = in.ConsumeBool();
    const QString pattern = FuzzSupport::text(in, 256);
    // Long lines are where a pattern's cost grows: repeat the text to a few thousand characters.
    const QString piece = FuzzSupport::text(in, 64);
    const int repeats = in.ConsumeIntegralInRange(1, 200);
    const QString subject = piece.repeated(repeats);

    const LimitedPattern compiled =
            LimitedPattern::compile(pattern,
                                    caseless ? QRegularExpression::CaseInsensitiveOption
                                             : QRegularExpression::NoPatternOption);
    check(compiled.usable() == compiled.problem.isEmpty(), "usable with a problem");
    if (!LimitedPattern::leadingSetting(pattern).isEmpty())
        check(!compiled.usable(), "a setting of its own accepted", pattern);
    if (!compiled.usable()) {
        check(!compiled.expression.match(subject).hasMatch(), "a refused pattern matched", pattern);
        return 0;
    }
    int found = 0;
    QRegularExpressionMatchIterator it = compiled.expression.globalMatch(subject);
    while (it.hasNext() && found < 2000) {
        const QRegularExpressionMatch m = it.next();
        check(m.capturedStart(0) >= 0 && m.capturedEnd(0) <= subject.size(),
              "a match outside the text", pattern);
        ++found;
    }
    return 0;
}
