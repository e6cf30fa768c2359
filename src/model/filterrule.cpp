#include "model/filterrule.h"

QString markerDescription(int usage, int matchType)
{
    const QString prefix = matchType != MatchType::String
            ? QStringLiteral("Regular Expression used as ")
            : QStringLiteral("String used as ");
    QString word;
    switch (usage) {
    case MarkerUsage::Start:
        word = QStringLiteral("Start");
        break;
    case MarkerUsage::End:
        word = QStringLiteral("End");
        break;
    case MarkerUsage::Canceled:
        word = QStringLiteral("Canceled");
        break;
    default:
        break;
    }
    return prefix + word + QStringLiteral(" of transaction");
}

QString ruleDescription(int action, const QString &replacement)
{
    if (action == RuleAction::Ignore)
        return QStringLiteral("Mark as ignored");
    if (action == RuleAction::Linebreak)
        return QStringLiteral("Mark as linebreak");
    return QStringLiteral("Mark as text(\"") + replacement + QStringLiteral("\")");
}
