// SPDX-License-Identifier: Apache-2.0
// The proposal on arbitrary bytes, in both command sets: it ends, ranks best first among the
// encodings offered (as the scores show), proposes only markers and rules the wizard can take
// (valid patterns, no empty rule text, a Canceled marker only where it closes something), names
// what remains with no more bytes than the stream holds, and with a forced encoding keeps that
// encoding alone.

#include "fuzzsupport.h"

#include "model/settingsproposal.h"

#include <QRegularExpression>

using FuzzSupport::check;

namespace {

// A few offered encodings of each kind keep a run fast; the stages do not depend on which.
const QList<QByteArray> offered{ "UTF-8", "ISO-8859-1", "ISO-8859-5", "SHIFT-JIS",
                                 "BIG5",  "GBK",        "EUC-KR" };

void checkMarkers(const SettingsProposal::Markers &choice, const QByteArray &bytes)
{
    check(choice.markers.size() == 3, "a choice without its three markers");
    for (int usage = 0; usage < 3; ++usage) {
        const TransactionMarker &m = choice.markers.at(usage);
        check(m.usage == usage, "markers out of order");
        if (m.matchType == MatchType::RegularExpression)
            check(QRegularExpression(m.text).isValid(), "an invalid pattern proposed", m.text);
    }
    check(!choice.description.isEmpty(), "a choice without a description");
    const TransactionCounts c = choice.counts;
    check(c.complete >= 0 && c.canceled >= 0 && c.withoutStart >= 0 && c.open >= 0 && c.empty >= 0,
          "a negative count");
    check(c.total() <= bytes.size() + 1, "more transactions than bytes");
    // A Canceled marker is proposed only where it closes some transaction.
    check(choice.markers.at(MarkerUsage::Canceled).text.isEmpty() || c.canceled > 0,
          "a Canceled marker that closes nothing");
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
    const SettingsProposal p = SettingsProposal::propose(bytes, offered);
    check(!p.encodings.isEmpty(), "no encoding ranked");
    for (int i = 0; i < p.encodings.size(); ++i) {
        const SettingsProposal::Encoding &e = p.encodings.at(i);
        check(offered.contains(e.name), "an encoding not offered", QString::fromLatin1(e.name));
        check(e.score >= 0 && e.score <= 1, "a score out of range");
        // Best first as the scores show; valid UTF-8 leads whatever its score.
        if (i > 0) {
            const SettingsProposal::Encoding &before = p.encodings.at(i - 1);
            check(before.score + before.validUtf8 >= e.score + e.validUtf8, "not best first");
        }
    }
    for (const SettingsProposal::Rule &r : p.rules) {
        check(!r.entry.text.isEmpty(), "a rule without text");
        check(r.occurrences > 0, "a rule for nothing");
        check(!r.name.isEmpty(), "a rule without a name");
    }
    for (const SettingsProposal::Markers &choice : p.markerChoices)
        checkMarkers(choice, bytes);
    qint64 remaining = 0;
    for (const SettingsProposal::Remaining &r : p.remaining) {
        check(r.bytes > 0 && r.occurrences > 0, "an empty leftover");
        check(!r.name.isEmpty(), "a leftover without a name");
        remaining += r.bytes;
    }
    check(remaining <= bytes.size(), "more left over than received");

    const SettingsProposal forced = SettingsProposal::propose(bytes, offered, "ISO-8859-5");
    check(forced.encodings.size() == 1 && forced.encoding() == "ISO-8859-5",
          "the forced encoding not kept alone");
    // The chosen encoding's own warnings are said (the dialog shows them for the row chosen);
    // a stream encoded twice is judged only among all the encodings.
    check(forced.doubleEncodingHint.isEmpty(), "a double-encoding hint with a forced encoding");
    return 0;
}
