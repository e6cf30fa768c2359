// SPDX-License-Identifier: Apache-2.0
// Reading a settings file of arbitrary bytes, and of settings made of arbitrary texts: a read
// ends, says why it refuses, and what it accepts has its three markers; settings written and
// read back are the same settings, whatever characters their texts hold.

#include "fuzzsupport.h"

#include "model/encodings.h"
#include "model/settingsfile.h"
#include "model/textrepair.h"

using FuzzSupport::check;

namespace {

// A marker without text is no marker, whatever its type says.
bool sameMarkers(const QList<TransactionMarker> &a, const QList<TransactionMarker> &b)
{
    if (a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); ++i) {
        if (a.at(i).usage != b.at(i).usage || a.at(i).text != b.at(i).text
            || (!a.at(i).text.isEmpty() && a.at(i).matchType != b.at(i).matchType))
            return false;
    }
    return true;
}

// Texts as the wizard holds them: the model repairs unpaired surrogates before anything
// reaches a marker or a rule.
QString text(FuzzedDataProvider &in, size_t maxLength)
{
    return replaceUnpairedSurrogates(FuzzSupport::text(in, maxLength));
}

TransactionMarker marker(int usage, FuzzedDataProvider &in)
{
    TransactionMarker m;
    m.usage = MarkerUsage(usage);
    m.matchType = in.ConsumeBool() ? MatchType::RegularExpression : MatchType::String;
    m.text = text(in, 40);
    return m;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzSupport::startApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    const SettingsFile::Contents any = SettingsFile::read(bytes);
    check(any.ok != !any.error.isEmpty(), "a refusal without a reason, or a reason for none");
    if (any.ok)
        check(any.rule.markers.size() == 3, "settings without their three markers");

    FuzzedDataProvider in(data, size);
    // The wizard writes one of the offered encodings' names.
    static const QList<QByteArray> offered = availableEncodings();
    const QByteArray encoding =
            offered.value(in.ConsumeIntegralInRange(0, int(offered.size()) - 1));
    FilterRule rule;
    for (int usage = 0; usage < 3; ++usage)
        rule.markers << marker(usage, in);
    const int rules = in.ConsumeIntegralInRange(0, 4);
    for (int i = 0; i < rules; ++i) {
        RuleEntry e;
        e.text = text(in, 30);
        e.action = RuleAction(in.ConsumeIntegralInRange(0, 2));
        if (e.action == RuleAction::Text)
            e.replacement = text(in, 10);
        rule.rules << e;
    }
    const QString summary = FuzzSupport::text(in, 200);
    const SettingsFile::Contents back =
            SettingsFile::read(SettingsFile::write(summary, encoding, rule));
    check(back.ok, "written settings refused", back.error);
    check(back.encoding == encoding, "the encoding changed", QString::fromLatin1(back.encoding));
    check(sameMarkers(back.rule.markers, rule.markers), "the markers changed");
    check(back.rule.rules == rule.rules, "the rules changed");
    return 0;
}
