// SPDX-License-Identifier: Apache-2.0
#include "model/capturehistory.h"

#include "model/modelcore.h"

CaptureHistory::CaptureHistory(const ModelCore *model, QObject *parent)
    : QObject(parent), model(model)
{
    connect(model, &ModelCore::changed, this, [this](const ModelChange &change) {
        if (!index.path().isEmpty() && index.encoding() != this->model->encoding())
            index.setEncoding(this->model->encoding());
        if (change.textChanged())
            update();
    });
    connect(&index, &CaptureLineIndex::progressed, this, &CaptureHistory::update);
}

void CaptureHistory::setCapture(const QString &path, qint64 streamOffset)
{
    fileOffset = streamOffset;
    countedEnd = -1;
    index.open(path, path.isEmpty() ? QByteArray() : model->encoding());
    update();
}

void CaptureHistory::setIncomplete(bool value)
{
    incomplete = value;
    update();
}

qint64 CaptureHistory::endByte() const
{
    if (incomplete || index.path().isEmpty())
        return 0;
    return qMax<qint64>(0, model->bytesDiscarded() - fileOffset);
}

void CaptureHistory::update()
{
    const qint64 end = endByte();
    qint64 count = 0;
    if (end > 0) {
        // Counted again only when the end moved or the index was made again.
        if (end == countedEnd && historyLines > 0 && index.indexedBytes() >= end)
            return;
        count = index.linesBefore(end);
        countedEnd = count < 0 ? -1 : end;
        if (count < 0)
            count = 0; // not indexed so far yet
    } else {
        countedEnd = -1;
    }
    if (count == historyLines)
        return;
    historyLines = count;
    emit changed();
}

QStringList CaptureHistory::lines(qint64 first, int count) const
{
    const qint64 end = endByte();
    if (end <= 0 || historyLines == 0)
        return QStringList();
    return index.lines(first, int(qMin<qint64>(count, historyLines - first)), end);
}
