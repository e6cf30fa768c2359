#pragma once

#include "model/filterrule.h"
#include "model/transactiontext.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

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
};
