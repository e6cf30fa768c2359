// SPDX-License-Identifier: Apache-2.0
#include "model/transactioncounts.h"

#include "model/limitedpattern.h"
#include "model/ruleenums.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QStringList>
#include <QStringView>
#include <QVector>

#include <algorithm>

namespace {

// The texts of the rules that remove what they match or leave white space, in rule order.
QVector<QStringView> blankingTexts(const QList<RuleEntry> &rules)
{
    // The views point into the strings of `rules` and own nothing, so that list must outlive the
    // result and stay unchanged; both callers use the result up within their own call.
    QVector<QStringView> texts;
    for (const RuleEntry &rule : rules) {
        // Any action other than Text counts here whatever its replacement holds. A Text rule
        // counts when trimming its replacement leaves nothing: " " qualifies, "-" does not.
        const bool leavesBlank =
                rule.action != RuleAction::Text || rule.replacement.trimmed().isEmpty();
        // An empty text has no first character for blankAfterRules() to compare, and would match
        // without moving the scan on.
        if (leavesBlank && !rule.text.isEmpty())
            texts.append(QStringView(rule.text));
    }
    return texts;
}

// Whether nothing but white space is left of the text once the rules are applied: it is made
// of white space and the texts of rules that remove it or leave white space (`blanking`, the
// first one that fits taken). Read from the front, so that a receipt's first printed character
// ends the look at once.
bool blankAfterRules(const QString &text, const QVector<QStringView> &blanking)
{
    const QChar *data = text.constData();
    const int size = text.size();
    int at = 0;
    // Each pass moves on by at least one character or returns, so the loop ends; an empty text is
    // blank at once. With a rule for "AB", " AB " is blank, while "ABC" stops at the C.
    while (at < size) {
        if (data[at].isSpace()) {
            ++at;
            continue;
        }
        int skip = 0;
        for (const QStringView rule : blanking) {
            // The size test comes first because it keeps std::equal inside the text; the first
            // character then rules out most candidates cheaply.
            if (rule.size() <= size - at && rule.front() == data[at]
                && std::equal(rule.begin(), rule.end(), data + at)) {
                // Rule order decides, not length: with rules "A" then "AB", the text "AB" skips
                // one character, finds nothing for the B and is not blank.
                skip = int(rule.size());
                break;
            }
        }
        if (skip == 0)
            return false;
        at += skip;
    }
    return true;
}

TransactionCounts::Kind kindWithBlanking(const TransactionPlace &place,
                                         const TransactionText &transaction, bool startMarkerSet,
                                         const QVector<QStringView> &blanking)
{
    const TransactionCounts::Kind kind = TransactionCounts::kindOf(place, startMarkerSet);
    // An open transaction stays open even when the rules would blank its body, and an empty one
    // needs no look at its text.
    if (kind == TransactionCounts::Empty || kind == TransactionCounts::Open)
        return kind;
    return blankAfterRules(transaction.body, blanking) ? TransactionCounts::Empty : kind;
}

const TransactionMarker *markerOf(const QList<TransactionMarker> &markers, int usage)
{
    // A marker with an empty text counts as not set. The first match in list order wins, and the
    // pointer is good only as long as the list is unchanged.
    for (const TransactionMarker &m : markers) {
        if (m.usage == usage && !m.text.isEmpty())
            return &m;
    }
    return nullptr;
}

// Whether the occurrence text is one the marker finds.
bool isOccurrenceOf(const QString &occurrence, const TransactionMarker &marker)
{
    if (marker.matchType == MatchType::String)
        return occurrence == marker.text;
    // Anchored at both ends, so that the pattern must cover the whole occurrence: "A+" accepts
    // "AA" but not "AAB".
    const LimitedPattern pattern =
            LimitedPattern::compile(QRegularExpression::anchoredPattern(marker.text));
    // A pattern that is not usable matches nothing, so its marker is taken as not having found the
    // occurrence.
    return pattern.usable() && pattern.expression.match(occurrence).hasMatch();
}

} // namespace

bool TransactionCounts::isCanceled(const TransactionText &t,
                                   const QList<TransactionMarker> &markers)
{
    const TransactionMarker *end = markerOf(markers, MarkerUsage::End);
    const TransactionMarker *canceled = markerOf(markers, MarkerUsage::Canceled);
    // Where both markers fit, End wins: with End "X" and the Canceled expression "X|Y", a closing
    // "X" is not canceled and a closing "Y" is.
    return !t.endMarker.isEmpty() && canceled && isOccurrenceOf(t.endMarker, *canceled)
            && !(end && isOccurrenceOf(t.endMarker, *end));
}

TransactionCounts TransactionCounts::of(const QString &text,
                                        const QList<TransactionMarker> &markers)
{
    return of(text, markers, extractTransactions(text, markers));
}

TransactionCounts::Kind TransactionCounts::kindOf(const TransactionText &t,
                                                  const QList<TransactionMarker> &markers)
{
    // The order of the tests settles overlaps: no body beats no End, and canceled beats a missing
    // Start.
    if (t.body.isEmpty())
        return Empty;
    if (t.endMarker.isEmpty())
        return Open; // a Start closed it before any End did
    if (isCanceled(t, markers))
        return CanceledKind;
    if (markerOf(markers, MarkerUsage::Start) && t.startMarker.isEmpty())
        return WithoutStart;
    return Complete;
}

TransactionCounts::Kind TransactionCounts::kindOf(const TransactionPlace &place,
                                                  bool startMarkerSet)
{
    if (!place.hasBody)
        return Empty;
    // A transaction closed by the next Start gets an End piece of length 0 from
    // TransactionAssembly::take(), so it lands here.
    if (!place.hasEndText)
        return Open;
    if (place.canceled)
        return CanceledKind;
    if (startMarkerSet && !place.hasStartText)
        return WithoutStart;
    return Complete;
}

bool TransactionCounts::hasStartMarker(const QList<TransactionMarker> &markers)
{
    return markerOf(markers, MarkerUsage::Start) != nullptr;
}

void TransactionCounts::add(Kind kind)
{
    // A new kind needs a case here and in countOf() of the transaction cursor, which pairs the
    // kinds with the same fields.
    switch (kind) {
    case Complete:
        ++complete;
        break;
    case CanceledKind:
        ++canceled;
        break;
    case WithoutStart:
        ++withoutStart;
        break;
    case Open:
        ++open;
        break;
    case Empty:
        ++empty;
        break;
    }
}

QString TransactionCounts::summary() const
{
    // The complete count is listed even at zero, so the result is never empty: no complete and two
    // open give "0 complete, 2 open".
    QStringList parts{ QCoreApplication::translate("TransactionCounts", "%n complete", nullptr,
                                                   complete) };
    if (canceled)
        parts << QCoreApplication::translate("TransactionCounts", "%n canceled", nullptr, canceled);
    if (withoutStart)
        parts << QCoreApplication::translate("TransactionCounts", "%n without Start", nullptr,
                                             withoutStart);
    if (open)
        parts << QCoreApplication::translate("TransactionCounts", "%n open", nullptr, open);
    if (empty)
        parts << QCoreApplication::translate("TransactionCounts", "%n empty", nullptr, empty);
    return parts.join(QStringLiteral(", "));
}

QString TransactionCounts::details() const
{
    // Each arg() fills the lowest placeholder number still left, so the calls must keep the order
    // of the numbers, also where a translation moves the placeholders.
    return QCoreApplication::translate(
                   "TransactionCounts",
                   "Complete (closed by the End marker): %1\nCanceled (closed by the Canceled "
                   "marker): %2\nWithout Start (a Start marker is set but did not open it): "
                   "%3\nOpen (not closed yet): %4\nEmpty (nothing between its markers, or nothing "
                   "the rules leave): %5")
            .arg(complete)
            .arg(canceled)
            .arg(withoutStart)
            .arg(open)
            .arg(empty);
}

TransactionCounts TransactionCounts::of(const QString & /*text*/,
                                        const QList<TransactionMarker> &markers,
                                        const ExtractionResult &extraction)
{
    TransactionCounts counts;
    const bool startMarkerSet = hasStartMarker(markers);
    // The walk adds a place only when a marker closes a transaction, so the Start still open at
    // the end is not among them. For a Start, "a", a Start and "b", the loop counts one open and
    // the step below a second.
    for (const TransactionPlace &place : extraction.places)
        counts.add(kindOf(place, startMarkerSet));
    // A Start the walk left open at the end of the text.
    if (extraction.endsOpen)
        ++counts.open;
    return counts;
}

TransactionCounts::Kind TransactionCounts::kindWithRules(const TransactionPlace &place,
                                                         const TransactionText &transaction,
                                                         bool startMarkerSet,
                                                         const QList<RuleEntry> &rules)
{
    // The rule texts are gathered anew on every call; withRules() gathers them once for a whole
    // list.
    return kindWithBlanking(place, transaction, startMarkerSet, blankingTexts(rules));
}

TransactionCounts TransactionCounts::withRules(const QString & /*text*/,
                                               const QList<TransactionMarker> &markers,
                                               const ExtractionResult &extraction,
                                               const QList<RuleEntry> &rules)
{
    TransactionCounts counts;
    const bool startSet = hasStartMarker(markers);
    const QVector<QStringView> blanking = blankingTexts(rules);
    // Places and transactions run in parallel, one of each per index, as the assembly appends them
    // together.
    for (int i = 0; i < extraction.places.size(); ++i)
        counts.add(kindWithBlanking(extraction.places.at(i), extraction.transactions.at(i),
                                    startSet, blanking));
    // A Start the walk left open at the end of the text.
    if (extraction.endsOpen)
        ++counts.open;
    return counts;
}
