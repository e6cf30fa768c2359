#pragma once

#include "model/filterrule.h"
#include "model/transactionextraction.h"
#include "model/transactiontext.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QTextCodec>
#include <QVector>

#include <memory>
#include <vector>

class Wizard;

// The shared data of the wizard: received bytes, their decoding, the rule set and the
// transactions cut out of the text. Every change of an input recomputes what depends on it
// before the changing call returns. New bytes are decoded and cut on their own; a new
// encoding, rule set or device recomputes everything.
class WizardModel : public QObject
{
    Q_OBJECT
public:
    explicit WizardModel(Wizard *wizard);
    ~WizardModel() override;

    void appendData(const QByteArray &bytes);
    void clearData();
    void setEncoding(const QByteArray &name);
    void decode();
    void setFilterRule(const FilterRule &rule);
    void extractTransactions();

    QByteArray data() const;
    QByteArray encoding() const;
    QString decodedData() const;
    FilterRule filterRule() const;
    QList<TransactionText> transactionList() const;

    // What the last decodedDataChanged did to the text: unless `reset`, the first
    // `removedFront` characters of the previous text were dropped (memory cap) and the text
    // from `appendedFrom` (a position in the new text) on is new; everything between is as it
    // was.
    struct TextChange
    {
        bool reset = true;
        int removedFront = 0;
        int appendedFrom = 0;
    };
    TextChange lastTextChange() const;

    // Index of the first transaction that may differ from the list announced before (0 when
    // the whole list may differ); the list's entries before it are equal to the previous ones.
    int firstChangedTransaction() const;

    // Offset in decodedData() of transaction i's first character (its leadingText), and of its
    // Start marker / End marker (-1 when it has none). Valid after transactionListChanged.
    int transactionPosition(int index) const;
    int startMarkerPosition(int index) const;
    int endMarkerPosition(int index) const;
    // Transaction i was closed by the Canceled marker.
    bool isCanceled(int index) const;

    // Offset in data() of the first byte of the character at this offset of decodedData()
    // (-1 when not known).
    qint64 byteOffset(int character) const { return bytesBefore(character); }

    // Why a marker does not work fully: empty when it works. Valid when transactionListChanged
    // fires.
    QString markerProblem(MarkerUsage usage) const;

    // Received bytes kept (the cap drops the oldest) and how many were dropped since the
    // device was attached.
    qint64 bytesReceived() const; // total since attach, including discarded ones
    qint64 bytesDiscarded() const;
    static constexpr qint64 DefaultDataCap = qint64(64) * 1024 * 1024;
    void setDataCap(qint64 bytes); // for tests

signals:
    void dataChanged(QByteArray data);
    void encodingChanged(QByteArray encoding);
    void decodedDataChanged(QString decodedData);
    void transactionListChanged(QList<TransactionText> transactionList);

private:
    // A stretch of the received bytes whose first byte starts a character, with the offset of
    // that character in the decoded text.
    struct Segment
    {
        qint64 byte;
        int character;
    };

    void decodeAll();
    void decodeAppended(const QByteArray &bytes);
    QString decodeChunk(const QByteArray &bytes);
    void dropOldest(qint64 wanted, qint64 needed);
    int characterAtByte(qint64 byte) const;
    qint64 bytesBefore(int character) const;
    void discardEverything();

    QList<TransactionMarker> markers;
    QList<RuleEntry> rules;
    QByteArray encodingName;
    QByteArray receivedData;
    QString decoded;
    Wizard *wizard;

    // The codec and its state from one arrival to the next (no codec: nothing is decoded).
    QTextCodec *decoderCodec = nullptr;
    std::unique_ptr<QTextCodec::ConverterState> decoder;
    QString heldBack; // a high surrogate waiting for its pair
    QByteArray appended; // the bytes of the arrival being handled, when decoding only those
    bool appending = false;
    bool extractAppended = false;
    bool wholeExtraction = true;
    TextChange textChange;
    int removedBeforeExtraction = 0;
    bool wholeExtractionNeeded = false;
    TransactionExtraction extraction;
    std::vector<Segment> segments;
    qint64 received = 0;
    qint64 discarded = 0;
    qint64 dataCap = DefaultDataCap;
};
