#include "model/filterrule.h"

QString markerDescription(int usage, int matchType)
{
    const QString prefix = matchType != String ? QStringLiteral("Regular Expression used as ")
                                               : QStringLiteral("String used as ");
    QString word;
    switch (usage) {
    case Start:
        word = QStringLiteral("Start");
        break;
    case End:
        word = QStringLiteral("End");
        break;
    case Canceled:
        word = QStringLiteral("Canceled");
        break;
    default:
        break;
    }
    return prefix + word + QStringLiteral(" of transaction");
}

QString ruleDescription(int action, const QString &replacement)
{
    if (action == Ignore)
        return QStringLiteral("Mark as ignored");
    if (action == Linebreak)
        return QStringLiteral("Mark as linebreak");
    return QStringLiteral("Mark as text(\"") + replacement + QStringLiteral("\")");
}
