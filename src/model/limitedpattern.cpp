// SPDX-License-Identifier: Apache-2.0
#include "model/limitedpattern.h"

#include <QCoreApplication>

namespace {

// The engine reads these only at the very start of a pattern, one after another; with a
// number after "=" for the limits.
bool isSetting(const QString &name)
{
    static const char *const plain[] = { "UTF",
                                         "UTF16",
                                         "UCP",
                                         "NOTEMPTY",
                                         "NOTEMPTY_ATSTART",
                                         "NO_AUTO_POSSESS",
                                         "NO_DOTSTAR_ANCHOR",
                                         "NO_JIT",
                                         "NO_START_OPT",
                                         "CR",
                                         "LF",
                                         "CRLF",
                                         "ANYCRLF",
                                         "ANY",
                                         "NUL",
                                         "BSR_ANYCRLF",
                                         "BSR_UNICODE" };
    for (const char *p : plain) {
        if (name == QLatin1String(p))
            return true;
    }
    static const char *const numbered[] = { "LIMIT_MATCH=", "LIMIT_HEAP=", "LIMIT_DEPTH=",
                                            "LIMIT_RECURSION=" };
    for (const char *n : numbered) {
        if (name.startsWith(QLatin1String(n)))
            return true;
    }
    return false;
}

// What a refused pattern searches with: an expression that matches nothing (it does not
// compile), where an empty one would match everywhere.
QRegularExpression refused()
{
    return QRegularExpression(QStringLiteral("("));
}

} // namespace

QString LimitedPattern::leadingSetting(const QString &pattern)
{
    // The first item decides: a pattern whose settings begin with an allowed item has none,
    // since the engine reads settings only until the first item that is not one.
    if (!pattern.startsWith(QLatin1String("(*")))
        return {};
    const int close = pattern.indexOf(QLatin1Char(')'), 2);
    if (close < 0 || !isSetting(pattern.mid(2, close - 2)))
        return {};
    return pattern.left(close + 1);
}

LimitedPattern LimitedPattern::compile(const QString &pattern,
                                       QRegularExpression::PatternOptions options, Start start)
{
    LimitedPattern result;
    const QString setting = leadingSetting(pattern);
    if (!setting.isEmpty()) {
        result.problem = QCoreApplication::translate(
                                 "LimitedPattern",
                                 "starts with the setting %1, which is not allowed: the program "
                                 "sets the engine's limits itself")
                                 .arg(setting);
        result.expression = refused();
        return result;
    }
    // Compiled alone first, so that an error names the offset in the pattern as typed.
    const QRegularExpression alone(pattern, options);
    if (!alone.isValid()) {
        result.problem =
                QCoreApplication::translate("LimitedPattern", "%1 at offset %2")
                        .arg(alone.errorString(), QString::number(alone.patternErrorOffset()));
        result.expression = refused();
        return result;
    }
    QString limits = QStringLiteral("(*LIMIT_MATCH=%1)(*LIMIT_HEAP=%2)(*LIMIT_DEPTH=%3)")
                             .arg(MatchLimit)
                             .arg(HeapLimitKiB)
                             .arg(DepthLimit);
    if (start == EveryStart)
        limits += QLatin1String("(*NO_START_OPT)");
    result.expression = QRegularExpression(limits + pattern, options);
    if (!result.expression.isValid()) {
        // Not expected once the pattern compiles alone; never searched without the limits.
        result.problem = result.expression.errorString();
        result.expression = refused();
        return result;
    }
    // Thousands of groups make the engine take memory for each group at every step, more than
    // one search may have before it has read a character: such a pattern would fail everywhere,
    // at a cost each time. Tried at every start of an empty text, the engine walks the pattern
    // until it needs a character.
    const QRegularExpression everyStart = start == EveryStart
            ? result.expression
            : QRegularExpression(limits + QLatin1String("(*NO_START_OPT)") + pattern, options);
    if (!everyStart.match(QString()).isValid()) {
        result.problem = QCoreApplication::translate("LimitedPattern",
                                                     "needs more memory than one search may "
                                                     "take (%1 MB)")
                                 .arg(HeapLimitKiB / 1024);
        result.expression = refused();
        return result;
    }
    result.expression.optimize();
    return result;
}
