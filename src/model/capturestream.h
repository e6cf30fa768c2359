// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "model/filterrule.h"
#include "model/transactioncounts.h"
#include "model/transactiontext.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class ModelCore;
struct ModelChange;

// A capture of any size cut with saved settings, as tarnwick-check --settings reports it, in
// bounded memory: the bytes go in piece by piece through the wizard's own incremental path (the
// model core, whose memory cap is the window kept), and each transaction is handed on once no
// later byte can change it, before the window lets it go. The transactions, their filtered texts
// and the counts are those CaptureCheck::of gives for the whole capture, so long as no
// transaction is longer than the window; one that is loses its oldest text as it does in the
// wizard beyond its cap, and charactersLost() says how much went so.
class CaptureStream
{
public:
    // What the window keeps: the wizard's cap, so that the checker cuts what the wizard shows.
    static qint64 defaultWindow();

    struct Transaction
    {
        int number = 0; // counted from 1 over the whole capture
        QString filtered; // the rules applied, as the display shows it
        bool canceled = false;
    };
    using Sink = std::function<void(const Transaction &)>;

    // `window`: the bytes kept at most (tests take a small one, so that it is crossed often).
    CaptureStream(const QByteArray &encoding, const FilterRule &rule, Sink sink,
                  qint64 window = defaultWindow());
    ~CaptureStream();
    CaptureStream(const CaptureStream &) = delete;
    CaptureStream &operator=(const CaptureStream &) = delete;

    // The capture's next bytes; the transactions they make final are handed on.
    void append(const QByteArray &piece);
    // The capture's end: the transactions left are final, a Start still open counts as open.
    void finish();

    // The counts of the transactions handed on (after finish(): of the whole capture).
    TransactionCounts counts() const { return totals; }
    int transactionCount() const { return handedOn; }
    // Why each marker does not work fully, in marker order, as the wizard says it: empty when
    // it works.
    QStringList problems() const;
    // Characters of text that left the window before their transaction was final (a
    // transaction longer than the window), and the window itself.
    qint64 charactersLost() const { return lost; }
    qint64 window() const { return windowBytes; }
    // The bytes that have left the window so far.
    qint64 bytesLeftWindow() const;

private:
    void follow(const ModelChange &change);
    void handOn(int upTo);
    // Where the transaction at `index` of the core's list ends (its End marker's end).
    qint64 endOf(int index, const TransactionText &t) const;

    std::unique_ptr<ModelCore> core;
    QList<RuleEntry> rules;
    Sink sink;
    qint64 windowBytes = 0;
    TransactionCounts totals;
    int handedOn = 0;
    bool finished = false;
    // Character offsets counted from the capture's first character: where the text kept
    // begins, where the last transaction handed on ends, and up to where text went into
    // transactions handed on or left the window.
    qint64 textBase = 0;
    qint64 lastHandedEnd = -1;
    qint64 coveredTo = 0;
    qint64 cutEnd = 0; // where the last transaction cut so far ends, handed on or not
    int textSize = 0; // the text kept after the last change
    qint64 lost = 0;
    qint64 pendingLoss = 0; // of the transaction under way
    bool startMarkerSet = false;
    bool closingMarkerSet = false; // an End or a Canceled marker
    // The text kept ends inside a transaction not cut yet.
    bool underWay = false;
};
