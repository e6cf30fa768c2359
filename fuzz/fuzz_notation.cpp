// The control-character notation and its HTML builders: the notation of any text turns back
// into the text, names turn into characters and back, and nothing of the text (no "<", no "&")
// reaches the HTML unescaped. Filter rules: none, or rules that put back what they find, leave
// the text as it is; rules that only remove never make it longer.

#include "fuzzsupport.h"

#include "model/ruleentry.h"
#include "model/notation.h"

#include <QRegularExpression>

using FuzzSupport::check;

namespace {

bool hasControlCharacter(const QString &s)
{
    for (const QChar c : s) {
        if (c.unicode() < 32 || c.unicode() == 127)
            return true;
    }
    return false;
}

// Removes the tags the builders write themselves; what is left must be escaped text only, and
// unescaped it must be the notation of the input.
QString escapedTextOf(QString html)
{
    static const QStringList builderTags = { QStringLiteral("<span style=\"color:gray\">"),
                                             QStringLiteral("</span>"),
                                             QStringLiteral("<b style=\"color:blue\">"),
                                             QStringLiteral("</b>") };
    for (const QString &tag : builderTags)
        html.remove(tag);
    check(!html.contains(QLatin1Char('<')), "raw < in the HTML", html);
    check(!html.contains(QLatin1Char('>')), "raw > in the HTML", html);
    static const QRegularExpression entity(QStringLiteral("&(?!(lt|gt|amp|quot);)"));
    check(!html.contains(entity), "raw & in the HTML", html);
    html.replace(QLatin1String("&lt;"), QLatin1String("<"));
    html.replace(QLatin1String("&gt;"), QLatin1String(">"));
    html.replace(QLatin1String("&quot;"), QLatin1String("\""));
    html.replace(QLatin1String("&amp;"), QLatin1String("&"));
    return html;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzSupport::startApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider in(data, size);
    const QString text = FuzzSupport::text(in, 512);

    const QString notation = toNotation(text);
    check(!hasControlCharacter(notation), "control character left in the notation", notation);
    // A text that names no control character itself comes back whole.
    if (fromNotation(text) == text)
        check(fromNotation(notation) == text, "notation round trip", text);
    // Names become characters and, written again, the same names.
    if (!hasControlCharacter(text))
        check(toNotation(fromNotation(text)) == text, "names round trip", text);

    check(escapedTextOf(toHtmlNotation(text)) == notation, "HTML notation shows the notation",
          text);

    TransactionText transaction;
    transaction.leadingText = text;
    transaction.startMarker = FuzzSupport::text(in, 32);
    transaction.body = FuzzSupport::text(in, 128);
    transaction.endMarker = FuzzSupport::text(in, 32);
    transaction.trailingText = FuzzSupport::text(in, 64);
    const QString shown = escapedTextOf(transactionHtml(transaction));
    check(shown
                  == toNotation(transaction.leadingText + transaction.startMarker + transaction.body
                                + transaction.endMarker + transaction.trailingText),
          "transaction HTML shows the pieces", shown);

    QList<RuleEntry> rules;
    bool onlyRemoving = true;
    bool onlyRestoring = true;
    const int ruleCount = in.ConsumeIntegralInRange(0, 4);
    for (int i = 0; i < ruleCount; ++i) {
        RuleEntry rule;
        rule.text = FuzzSupport::text(in, 8);
        rule.action = in.ConsumeIntegralInRange(0, 3);
        rule.replacement = in.ConsumeBool() ? rule.text : FuzzSupport::text(in, 8);
        onlyRemoving &= rule.action == Ignore;
        onlyRestoring &=
                rule.action != Ignore && rule.action != Linebreak && rule.replacement == rule.text;
        rules.append(rule);
    }
    const QString filtered = applyRules(transaction.body, rules);
    check(applyRules(transaction.body, {}) == transaction.body, "no rules change the text");
    if (onlyRestoring)
        check(filtered == transaction.body, "rules that put back what they find change the text",
              filtered);
    if (onlyRemoving)
        check(filtered.size() <= transaction.body.size(), "ignoring made the text longer",
              filtered);
    return 0;
}
