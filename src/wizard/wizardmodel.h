// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "model/filterrule.h"
#include "model/modelchange.h"
#include "model/modelcore.h"
#include "model/transactiontext.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

// Gives pages and panels one object to read from, to change data through and to listen to. The
// model holds no data of its own: setters and getters pass straight to one ModelCore, and the
// setters return nothing. Results are announced by the signals, which go out whenever the core
// reports a change.
class Wizard;

// The wizard's shared data as the pages and panels see it: the model core, fed with the bytes
// the wizard reads. After each change it announces the record first, then the signals of each
// step, innermost first: a receiver of an earlier step finds everything after it recomputed.
class WizardModel : public QObject
{
    Q_OBJECT
public:
    static constexpr qint64 DefaultDataCap = ModelCore::DefaultDataCap;

    explicit WizardModel(Wizard *wizard);
    ~WizardModel() override;

    void appendData(const QByteArray &bytes) { modelCore->appendData(bytes); }
    void clearData() { modelCore->clearData(); }
    void setEncoding(const QByteArray &name) { modelCore->setEncoding(name); }
    void decode() { modelCore->decode(); }
    void setFilterRule(const FilterRule &rule) { modelCore->setFilterRule(rule); }
    void extractTransactions() { modelCore->extractTransactions(); }
    void setSettings(const Settings &settings) { modelCore->setSettings(settings); }
    void setConnection(const ConnectionSettings &c) { modelCore->setConnection(c); }
    // Hands on the core's reference without a copy; copy the settings to keep their values across
    // a later setSettings.
    const Settings &settings() const { return modelCore->settings(); }

    // Qt's byte arrays, strings and lists share their contents until one side writes, so returning
    // them by value is cheap and a caller's copy stays as it was when the model changes.
    QByteArray data() const { return modelCore->data(); }
    QByteArray encoding() const { return modelCore->encoding(); }
    QString decodedData() const { return modelCore->decodedData(); }
    FilterRule filterRule() const { return modelCore->filterRule(); }
    QList<TransactionText> transactionList() const { return modelCore->transactionList(); }

    // Indexes are passed on unchecked here and below; what one out of range gives is up to the
    // core.
    int transactionPosition(int index) const { return modelCore->transactionPosition(index); }
    int startMarkerPosition(int index) const { return modelCore->startMarkerPosition(index); }
    int endMarkerPosition(int index) const { return modelCore->endMarkerPosition(index); }
    bool isCanceled(int index) const { return modelCore->isCanceled(index); }
    TransactionCounts::Kind transactionKind(int index) const
    {
        return modelCore->transactionKind(index);
    }
    QString markerProblem(MarkerUsage usage) const { return modelCore->markerProblem(usage); }
    int markerOccurrences(MarkerUsage usage) const { return modelCore->markerOccurrences(usage); }
    qint64 byteOffset(int character) const { return modelCore->byteOffset(character); }
    QVector<QPair<qint64, int>> characterStarts(qint64 from, qint64 to, qint64 *knownTo) const
    {
        return modelCore->characterStarts(from, to, knownTo);
    }
    qint64 bytesReceived() const { return modelCore->bytesReceived(); }
    qint64 bytesDiscarded() const { return modelCore->bytesDiscarded(); }
    int memoryShortages() const { return modelCore->memoryShortages(); }
    qint64 bytesDroppedForMemory() const { return modelCore->bytesDroppedForMemory(); }
    qint64 arrivalTime(qint64 byte) const { return modelCore->arrivalTime(byte); }
    QPair<qint64, qint64> transactionArrival(int index) const
    {
        return modelCore->transactionArrival(index);
    }
    QByteArray arrivalTimesFile() const { return modelCore->arrivalTimesFile(); }

    // Changes made directly on the core are announced as well, because announce listens to the
    // core and not to the setters above.
    ModelCore *core() const { return modelCore; }

signals:
    // What the last change did, before any of the signals below.
    void changed(const ModelChange &change);

    // Sent for a change of cause Data alone, after the transaction list and the decoded text.
    void dataChanged(QByteArray data);
    // Sent for a change of encoding, and for new settings when they reset the text.
    void encodingChanged(QByteArray encoding);
    void decodedDataChanged(QString decodedData);
    // Sent on every change whatever its cause, so the list may be the same as before.
    void transactionListChanged(QList<TransactionText> transactionList);

private:
    void announce(const ModelChange &change);

    ModelCore *modelCore;
};
