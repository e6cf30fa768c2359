// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QRegularExpression>
#include <QString>

// A pattern typed by the user or read from a settings file, compiled with limits on the
// engine's work and memory that the pattern itself cannot lift. Every search of a user's
// pattern (the markers, the find bar) compiles it here.
struct LimitedPattern
{
    // Backtracking steps per call, far below the engine's default, so that one hostile stretch
    // fails the call instead of stalling the program for seconds.
    static constexpr int MatchLimit = 100000;
    // Memory the engine may take for one call, in KiB. Its own default is 20 GB, which a
    // pattern of thousands of groups reaches over one long line.
    static constexpr int HeapLimitKiB = 8192;
    // How deep the engine's backtracking may nest in one call.
    static constexpr int DepthLimit = 50000;

    enum Start { FirstMatchingStart, EveryStart };

    QRegularExpression expression; // compiled with the limits; invalid when not usable
    QString problem; // why the pattern cannot be used; empty when it can

    bool usable() const { return problem.isEmpty(); }

    // Compiles `pattern` with the limits in front of it. A pattern that starts with settings of
    // its own (such as a matching limit) is refused: the engine would take its values instead.
    // EveryStart makes the engine try every position, without its quick checks that a character
    // the match needs is missing.
    static LimitedPattern
    compile(const QString &pattern,
            QRegularExpression::PatternOptions options = QRegularExpression::NoPatternOption,
            Start start = FirstMatchingStart);

    // The setting the pattern starts with, such as "(*LIMIT_MATCH=10000000)"; empty when none.
    static QString leadingSetting(const QString &pattern);
};
