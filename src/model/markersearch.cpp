#include "model/markersearch.h"

#include "model/textrepair.h"

#include <QRegularExpressionMatch>

namespace {

// Where the search goes on after a call that failed (matching limit): the next line.
int afterFailure(const QString &text, int offset)
{
    const int lineEnd = text.indexOf(QLatin1Char('\n'), offset);
    return lineEnd < 0 ? -1 : lineEnd + 1;
}

// Where the search goes on after a match: one past a zero-length match, stepping over a
// surrogate pair rather than into it.
int nextSearchOffset(const QString &text, int start, int end)
{
    if (end > start)
        return end;
    int next = start + 1;
    if (isInsidePair(text, next))
        ++next;
    return next;
}

} // namespace

MarkerSearch::MarkerSearch(const TransactionMarker &marker)
{
    if (marker.text.isEmpty())
        return;
    if (marker.matchType == MatchType::String) {
        kind = Kind::Plain;
        needle = marker.text;
        return;
    }
    const QRegularExpression plainPattern(marker.text);
    if (!plainPattern.isValid()) {
        problem = plainPattern.errorString() + QStringLiteral(" at offset ")
                + QString::number(plainPattern.patternErrorOffset());
        return;
    }
    kind = Kind::Pattern;
    // \G ties a match to the offset the search passes, so the search may not skip ahead.
    tiedToOffset = marker.text.contains(QLatin1String("\\G"));
    // The engine's own limit lets one call run for seconds; a lower one fails the call
    // instead, which the search steps over.
    expression.setPattern(QStringLiteral("(*LIMIT_MATCH=%1)").arg(MatchLimit) + marker.text);
    if (!expression.isValid())
        expression = plainPattern;
    expression.optimize();
    const QRegularExpressionMatch probe =
            expression.match(QStringLiteral("\x01\x01"), 1, QRegularExpression::NormalMatch,
                             QRegularExpression::AnchoredMatchOption);
    if (probe.hasMatch() && probe.capturedLength(0) == 0) {
        limit = EmptyMatchOccurrenceLimit;
        problem = QStringLiteral("matches the empty string: every position becomes a transaction");
    }
}

void MarkerSearch::failed(QString &where) const
{
    if (where.isEmpty() || where == problemForLimit())
        where = problemForLimit();
}

QString MarkerSearch::problemForLimit()
{
    return QStringLiteral("hit the matching limit; some occurrences may be missing");
}

QString MarkerSearch::problemForCount() const
{
    return QStringLiteral("more than %1 occurrences; the rest are not searched").arg(limit);
}

void MarkerSearch::settle(const QString &subject)
{
    tentative.clear();
    tentativeProblem.clear();
    if (kind == Kind::Plain)
        settlePlain(subject);
    else if (kind == Kind::Pattern)
        settlePattern(subject);
}

void MarkerSearch::settlePlain(const QString &subject)
{
    const int size = subject.size();
    while (!done) {
        const int at = subject.indexOf(needle, resume, Qt::CaseSensitive);
        if (at < 0)
            break;
        if (settled.size() >= limit) {
            done = true;
            problem = problemForCount();
            break;
        }
        settled.append({ at, int(needle.size()) });
        resume = at + needle.size();
    }
    if (!done)
        resume = qMax(resume, size - needle.size() + 1);
}

bool MarkerSearch::countFailure()
{
    // It is counted once, wherever the search waits.
    if (failedAt == resume)
        return true;
    failedAt = resume;
    ++failures;
    failed(problem);
    if (failures < FailureLimit)
        return true;
    done = true;
    problem = QStringLiteral("hit the matching limit %1 times; the rest are not searched")
                      .arg(FailureLimit);
    return false;
}

void MarkerSearch::settlePattern(const QString &subject)
{
    const int size = subject.size();
    while (!done && resume <= size) {
        const QRegularExpressionMatch match =
                expression.match(subject, resume, QRegularExpression::PartialPreferFirstMatch,
                                 QRegularExpression::DontCheckSubjectStringMatchOption);
        if (!match.isValid()) {
            if (!countFailure())
                break;
            const int next = afterFailure(subject, resume);
            if (next < 0)
                break; // waits for the end of the failing line
            resume = next;
            continue;
        }
        if (match.hasPartialMatch()) {
            // The engine may name the second half of a pair (an assertion that looked at the
            // last code unit); the search resumes at the character's start.
            int start = match.capturedStart(0);
            if (isInsidePair(subject, start))
                --start;
            if (!tiedToOffset)
                resume = qMax(resume, start);
            break;
        }
        if (!match.hasMatch()) {
            if (!tiedToOffset)
                resume = size;
            break;
        }
        const int start = match.capturedStart(0);
        const int end = match.capturedEnd(0);
        if (end >= size)
            break;
        if (settled.size() >= limit) {
            done = true;
            if (problem.isEmpty() || problem == problemForLimit())
                problem = problemForCount();
            break;
        }
        settled.append({ start, end - start });
        resume = nextSearchOffset(subject, start, end);
    }
}

void MarkerSearch::searchTentative(const QString &subject)
{
    if (done)
        return;
    if (kind == Kind::Plain)
        searchTentativePlain(subject);
    else if (kind == Kind::Pattern)
        searchTentativePattern(subject);
}

void MarkerSearch::searchTentativePlain(const QString &subject)
{
    for (int from = resume;;) {
        const int at = subject.indexOf(needle, from, Qt::CaseSensitive);
        if (at < 0)
            break;
        if (count() >= limit) {
            tentativeProblem = problemForCount();
            break;
        }
        tentative.append({ at, int(needle.size()) });
        from = at + needle.size();
    }
}

void MarkerSearch::searchTentativePattern(const QString &subject)
{
    const int size = subject.size();
    int offset = resume;
    while (offset <= size) {
        const QRegularExpressionMatch match =
                expression.match(subject, offset, QRegularExpression::NormalMatch,
                                 QRegularExpression::DontCheckSubjectStringMatchOption);
        if (!match.isValid()) {
            failed(tentativeProblem);
            offset = afterFailure(subject, offset);
            if (offset < 0)
                break;
            continue;
        }
        if (!match.hasMatch())
            break;
        if (count() >= limit) {
            tentativeProblem = problemForCount();
            break;
        }
        const int start = match.capturedStart(0);
        const int end = match.capturedEnd(0);
        tentative.append({ start, end - start });
        offset = nextSearchOffset(subject, start, end);
    }
}

int MarkerSearch::settledBefore(int characters) const
{
    int n = 0;
    while (n < settled.size() && settled.at(n).start < characters)
        ++n;
    return n;
}

void MarkerSearch::dropFront(int removed, int characters)
{
    settled.remove(0, removed);
    for (MarkerOccurrence &found : settled)
        found.start -= characters;
    tentative.clear();
    resume = qMax(0, resume - characters);
    if (failedAt >= 0)
        failedAt = qMax(-1, failedAt - characters);
}

QString MarkerSearch::currentProblem() const
{
    if (!problem.isEmpty() && problem != problemForLimit())
        return problem;
    if (!tentativeProblem.isEmpty() && tentativeProblem != problemForLimit())
        return tentativeProblem;
    return problem.isEmpty() ? tentativeProblem : problem;
}
