// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "model/transactioncounts.h"

#include <QObject>
#include <QPair>
#include <QString>
#include <QVector>

class ModelCore;
struct ModelChange;

// The transaction on show among those the model has cut, kept up to date from the model's
// change record alone: which one it is, whether the newest is taken up as it arrives, how many
// come after it, the counts by kind (kept as running totals: an arrival costs the transactions
// it changed, not a recount), and the shown transaction's display text and arrival times.
// While the newest is on show a newly cut one takes its place; while an older one is on show
// it stays, also when the memory cap drops transactions before it.
class TransactionCursor : public QObject
{
    Q_OBJECT
public:
    explicit TransactionCursor(const ModelCore *core, QObject *parent = nullptr);
    ~TransactionCursor() override;

    const ModelCore *core() const { return model; }

    // How many transactions the model holds, and the position of the one on show (0 when
    // there is none).
    int count() const { return total; }
    bool isEmpty() const { return total == 0; }
    int currentIndex() const { return index; }
    // How many transactions come after the one on show.
    int laterCount() const { return total > 0 ? total - 1 - index : 0; }
    // Whether transactions arrived while an older one was on show, since the newest was last
    // on show or the list was cut anew.
    bool newerArrived() const { return arrivedBehind; }
    // True while the newest transaction is being taken up as it arrives (not by a step), for
    // receivers of changed().
    bool isFollowingNewest() const { return followingNewest; }
    // The transaction on show was closed by the Canceled marker.
    bool isCanceled() const;

    // The counts by kind of all transactions, with a Start still open at the end.
    TransactionCounts counts() const;

    // The transaction on show as the display shows it: its Start, body and End with the rules
    // applied; empty when there is none.
    QString displayText() const { return shownText; }
    // Grows by one whenever displayText() changes, so that a view renders only then.
    quint64 textVersion() const { return version; }
    // When the shown transaction's first and last bytes arrived; -1 where unknown.
    QPair<qint64, qint64> arrival() const;

    // Shows the transaction at `position`, clamped into the list (nothing without one).
    void show(int position);
    // Reads the model's transactions again, as after a change that may have touched all of
    // them (not an arrival).
    void refresh();

signals:
    // After every change taken from the model and every show(): the shown transaction, its
    // text, the list or the counts may differ.
    void changed();

private:
    void apply(const ModelChange &change);
    void recount(int firstChanged);
    void place(int position);
    void renderText(int firstChanged);

    const ModelCore *model;
    int total = 0;
    int index = 0;
    bool arrivedBehind = false;
    bool followingNewest = false;
    // Where the transaction on show begins in the model's text, to find it again when the cap
    // drops the text's front.
    int shownPosition = -1;
    // The kind of every transaction and their totals, updated from the first changed one on.
    QVector<quint8> kinds;
    TransactionCounts totals;
    // The text on show and the transaction it was made from (-1: none).
    QString shownText;
    int renderedIndex = -1;
    quint64 version = 0;
};
