#pragma once

#include "model/filterrule.h"
#include "model/transactiontext.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QVector>

class Wizard;

// The shared data of the wizard: received bytes, their decoding, the rule set and the
// transactions cut out of the text. Every change of an input recomputes what depends on it
// before the changing call returns.
class WizardModel : public QObject
{
    Q_OBJECT
public:
    explicit WizardModel(Wizard *wizard);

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

    // What the last decodedDataChanged did to the text: unless `reset`, the first `removedFront`
    // characters of the previous text were dropped and the text from `appendedFrom` on is new.
    struct TextChange
    {
        bool reset = true;
        int removedFront = 0;
        int appendedFrom = 0;
    };
    TextChange lastTextChange() const { return textChange; }
    // Index of the first transaction that may differ from the list announced before.
    int firstChangedTransaction() const { return firstChanged; }
    // Offsets in decodedData() of transaction i's first character and of its markers (-1: none).
    int transactionPosition(int index) const { return positions.value(index).first; }
    int startMarkerPosition(int index) const { return positions.value(index).start; }
    int endMarkerPosition(int index) const { return positions.value(index).end; }
    qint64 bytesReceived() const { return receivedData.size(); }
    qint64 bytesDiscarded() const { return 0; }
    static constexpr qint64 DefaultDataCap = 64 * 1024 * 1024;
    void setDataCap(qint64 bytes) { Q_UNUSED(bytes) }

signals:
    void dataChanged(QByteArray data);
    void encodingChanged(QByteArray encoding);
    void decodedDataChanged(QString decodedData);
    void transactionListChanged(QList<TransactionText> transactionList);

private:
    QList<TransactionMarker> markers;
    QList<RuleEntry> rules;
    QList<TransactionText> transactions;
    QByteArray encodingName;
    QByteArray receivedData;
    QString decoded;
    Wizard *wizard;
    struct Positions
    {
        int first = -1;
        int start = -1;
        int end = -1;
    };
    QVector<Positions> positions;
    TextChange textChange;
    int firstChanged = 0;
    bool decodedReset = true;
};
