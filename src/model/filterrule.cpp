// SPDX-License-Identifier: Apache-2.0
#include "model/filterrule.h"

#include <QCoreApplication>

namespace {

// Whole sentences, so a translation can order the words its own way.
const char *const markerTexts[2][3] = {
    { QT_TRANSLATE_NOOP("FilterRule", "String used as Start of transaction"),
      QT_TRANSLATE_NOOP("FilterRule", "String used as End of transaction"),
      QT_TRANSLATE_NOOP("FilterRule", "String used as Canceled of transaction") },
    { QT_TRANSLATE_NOOP("FilterRule", "Regular Expression used as Start of transaction"),
      QT_TRANSLATE_NOOP("FilterRule", "Regular Expression used as End of transaction"),
      QT_TRANSLATE_NOOP("FilterRule", "Regular Expression used as Canceled of transaction") },
};

// The match type picks the row of markerTexts and the usage its column, so the table's order must
// follow the MarkerUsage values.
QString markerText(int usage, int matchType, bool translated)
{
    // Every match type other than String counts as a regular expression, which keeps the row at 0
    // or 1.
    const int type = matchType != MatchType::String ? 1 : 0;
    // Tested before the table is indexed. A usage out of range gets a sentence with its word left
    // blank, in English even when `translated` is true.
    if (usage < MarkerUsage::Start || usage > MarkerUsage::Canceled) {
        if (type)
            return QStringLiteral("Regular Expression used as  of transaction");
        return QStringLiteral("String used as  of transaction");
    }
    const char *source = markerTexts[type][usage];
    return translated ? QCoreApplication::translate("FilterRule", source)
                      : QString::fromLatin1(source);
}

QString ruleText(int action, const QString &replacement, bool translated)
{
    // QT_TRANSLATE_NOOP only marks the literal for translation; the lookup follows below. An
    // unknown action gets the text form.
    const char *source = action == RuleAction::Ignore
            ? QT_TRANSLATE_NOOP("FilterRule", "Mark as ignored")
            : action == RuleAction::Linebreak
            ? QT_TRANSLATE_NOOP("FilterRule", "Mark as linebreak")
            : QT_TRANSLATE_NOOP("FilterRule", "Mark as text(\"%1\")");
    QString text = translated ? QCoreApplication::translate("FilterRule", source)
                              : QString::fromLatin1(source);
    // Filled in after the lookup, which needs the source with its %1 intact: replacement "-" gives
    // Mark as text("-"). The other two sentences have no %1, and arg() would log a warning.
    if (action != RuleAction::Ignore && action != RuleAction::Linebreak)
        text = text.arg(replacement);
    return text;
}

} // namespace

QString markerDescription(int usage, int matchType)
{
    return markerText(usage, matchType, true);
}

QString ruleDescription(int action, const QString &replacement)
{
    return ruleText(action, replacement, true);
}

QString untranslatedRuleDescription(int action, const QString &replacement)
{
    return ruleText(action, replacement, false);
}
