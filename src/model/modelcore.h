// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "model/filterrule.h"
#include "model/modelchange.h"
#include "model/settings.h"
#include "model/streamdecoder.h"
#include "model/transactioncounts.h"
#include "model/transactionextraction.h"
#include "model/transactiontext.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>

#include <vector>

// The data of the wizard without any widget: received bytes, their decoding, the rule set and
// the transactions cut out of the text. Every operation decodes, applies the memory cap and
// extracts as plain calls, then announces what it did in one `changed`. New bytes are decoded
// and cut on their own; a new encoding, rule set or device recomputes everything.
class ModelCore : public QObject
{
    Q_OBJECT
public:
    static constexpr qint64 DefaultDataCap = qint64(64) * 1024 * 1024;

    explicit ModelCore(QObject *parent = nullptr);
    ~ModelCore() override;

    void appendData(const QByteArray &bytes);
    void clearData();
    void setEncoding(const QByteArray &name);
    void setFilterRule(const FilterRule &rule);
    // Takes settings as a whole, in one change: decodes again when the encoding differs and
    // cuts again with the markers.
    void setSettings(const Settings &settings);
    // The connection in use, or to be offered; the text stays as it is.
    void setConnection(const ConnectionSettings &connection);
    // Decodes everything again / cuts the text again from its start.
    void decode();
    void extractTransactions();

    QByteArray data() const { return receivedData; }
    QByteArray encoding() const { return current.encoding; }
    const Settings &settings() const { return current; }
    QString decodedData() const { return decoded; }
    FilterRule filterRule() const;
    QList<TransactionText> transactionList() const { return extraction.transactions(); }
    int transactionCount() const { return extraction.transactions().size(); }
    // Whether the text ends in a transaction a Start has opened and nothing has closed yet.
    bool endsOpen() const { return extraction.endsOpen(); }

    // Offset in decodedData() of transaction i's first character (its leadingText), and of its
    // Start marker / End marker (-1 when it has none).
    int transactionPosition(int index) const;
    int startMarkerPosition(int index) const;
    int endMarkerPosition(int index) const;
    // Transaction i was closed by the Canceled marker.
    bool isCanceled(int index) const;
    // How transaction i falls out (complete, canceled, ...), as TransactionCounts counts it
    // with the rules: one the rules leave blank is empty.
    TransactionCounts::Kind transactionKind(int index) const;
    // How many transactions at the front of the list no later bytes can change (but for the
    // trailing text of the list's last one).
    int settledTransactionCount() const { return extraction.settledCount(); }

    // Why a marker does not work fully: empty when it works.
    QString markerProblem(MarkerUsage usage) const;
    // How often the marker occurs in the decoded text kept; -1 when it is not set.
    int markerOccurrences(MarkerUsage usage) const;

    // Offset in data() of the first byte of the character at this offset of decodedData()
    // (-1 when not known).
    qint64 byteOffset(int character) const
    {
        return decoder.bytesBefore(character, receivedData, decoded);
    }

    // The characters of decodedData() whose first bytes lie among the kept bytes [from, to), each
    // as (byte, character); where not known, fewer (see StreamDecoder::characterStarts).
    QVector<QPair<qint64, int>> characterStarts(qint64 from, qint64 to, qint64 *knownTo) const
    {
        return decoder.characterStarts(from, to, receivedData, decoded, knownTo);
    }

    // Total bytes received since the device was attached, including those the cap dropped,
    // and how many the cap dropped.
    qint64 bytesReceived() const { return received; }
    qint64 bytesDiscarded() const { return discarded; }
    // How often memory ran out (everything kept was dropped, receiving went on), and the bytes
    // dropped so.
    int memoryShortages() const { return shortages; }
    qint64 bytesDroppedForMemory() const { return droppedForMemory; }

    // When the bytes arrived: the wall-clock time (milliseconds since the epoch) of the arrival
    // that brought the kept byte at `byte`, -1 when unknown.
    qint64 arrivalTime(qint64 byte) const;
    // When transaction i's first and last bytes arrived (its Start marker, or its body when it
    // has none, to its End marker, or its body's end); -1 where unknown.
    QPair<qint64, qint64> transactionArrival(int index) const;
    // The arrival times of the kept bytes as a timing file for tarnwick-device --timing: one
    // line "OFFSET MILLISECONDS" per arrival, the byte offset in the kept bytes and the time
    // since the first of them.
    QByteArray arrivalTimesFile() const;

signals:
    void changed(const ModelChange &change);

private:
    friend class ModelTestAccess; // tests set a small cap
    friend class CaptureStream; // the checker's window is the cap

    // What one operation has done to the text so far.
    struct TextStep
    {
        bool reset = true;
        int removedFront = 0;
        int appendedFrom = 0;
        bool extractWhole = false; // even where the text only grew
        bool sameText = false; // the text is the one last cut: only the markers changed
    };

    void decodeAll(TextStep &step);
    void decodeAppended(const QByteArray &bytes, TextStep &step);
    void dropOldest(qint64 wanted, qint64 needed, TextStep &step);
    void dropEverything(qint64 needed, TextStep &step);
    void alignAfterDrop(TextStep &step);
    void extract(TextStep &step);
    void announce(ModelChange::Cause cause, const TextStep &step);
    TextStep sameTextStep() const;
    void discardEverything();

    Settings current;
    QByteArray receivedData;
    QByteArray streamStart; // the first bytes since the device was attached (a byte order mark)
    QString decoded;
    StreamDecoder decoder;
    TransactionExtraction extraction;
    int firstChanged = 0;
    qint64 received = 0;
    qint64 discarded = 0;
    qint64 dataCap = DefaultDataCap;
    int shortages = 0;
    // After everything was dropped: the end of the dropped text from where a plain marker's
    // search was going on, and where in it each marker's search was (-1: none).
    QString droppedTail;
    QVector<int> droppedResumes;
    qint64 droppedForMemory = 0;
    // One entry per arrival (arrivals within the same millisecond share one): the offset of its
    // first byte counted from the attach, including discarded bytes, and its time.
    struct Arrival
    {
        qint64 offset;
        qint64 msecs;
    };
    std::vector<Arrival> arrivals;
};
