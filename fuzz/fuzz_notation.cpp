// SPDX-License-Identifier: Apache-2.0
// The control-character notation: the notation of any text turns back into the text, names
// turn into characters and back. Filter rules: none, or rules that put back what they find, leave
// the text as it is; rules that only remove never make it longer.

#include "fuzzsupport.h"

#include "model/ruleentry.h"
#include "model/notation.h"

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

    TransactionText transaction;
    transaction.body = FuzzSupport::text(in, 128);

    QList<RuleEntry> rules;
    bool onlyRemoving = true;
    bool onlyRestoring = true;
    const int ruleCount = in.ConsumeIntegralInRange(0, 4);
    for (int i = 0; i < ruleCount; ++i) {
        RuleEntry rule;
        rule.text = FuzzSupport::text(in, 8);
        rule.action = RuleAction(in.ConsumeIntegralInRange(0, 3));
        rule.replacement = in.ConsumeBool() ? rule.text : FuzzSupport::text(in, 8);
        onlyRemoving &= rule.action == RuleAction::Ignore;
        onlyRestoring &= rule.action != RuleAction::Ignore && rule.action != RuleAction::Linebreak
                && rule.replacement == rule.text;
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
