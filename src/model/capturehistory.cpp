// SPDX-License-Identifier: Apache-2.0
#include "model/capturehistory.h"

#include "model/modelcore.h"

// Counts the lines of the capture file that lie before the first byte the model still keeps, and
// reads them on demand. Model changes and index progress both lead to update(), which asks the
// index for the lines before endByte() and signals only when the count differs.
CaptureHistory::CaptureHistory(const ModelCore *model, QObject *parent)
    : QObject(parent), model(model)
{
    connect(model, &ModelCore::changed, this, [this](const ModelChange &change) {
        if (!index.path().isEmpty() && index.encoding() != this->model->encoding()) {
            cachedFirst = -1;
            index.setEncoding(this->model->encoding());
            // The update() that setEncoding() sets off keeps the old count while the index is
            // behind, so it is cleared here.
            if (historyLines > 0) {
                historyLines = 0; // read anew in the new encoding
                emit changed();
            }
        }
        if (change.textChanged())
            update();
    });
    connect(&index, &CaptureLineIndex::progressed, this, &CaptureHistory::update);
}

void CaptureHistory::setCapture(const QString &path, qint64 streamOffset)
{
    const qint64 before = historyLines;
    fileOffset = streamOffset;
    countedEnd = -1;
    cachedFirst = -1;
    historyLines = 0;
    // open() emits progressed() before it returns, which runs update(): the fields above must be
    // set by then.
    index.open(path, path.isEmpty() ? QByteArray() : model->encoding());
    update();
    // update() is silent when the count stays 0, so the loss of the earlier lines is told here.
    if (before > 0 && historyLines == 0)
        emit changed();
}

void CaptureHistory::setIncomplete(bool value)
{
    if (incomplete == value)
        return;
    incomplete = value;
    cachedFirst = -1;
    if (incomplete && historyLines > 0) {
        historyLines = 0;
        emit changed();
    }
    update();
}

qint64 CaptureHistory::endByte() const
{
    if (incomplete || index.path().isEmpty())
        return 0;
    // With fileOffset 1000 and 5000 bytes discarded, the first 4000 bytes of the file are history.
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
        // -1 makes the next update() count again even if the end has not moved.
        countedEnd = count < 0 ? -1 : end;
        if (count < 0) {
            // The index has not read so far yet: the lines counted stay until it has, so that
            // the view does not lose the reader's place for a moment.
            index.fileGrew();
            return;
        }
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

QString CaptureHistory::line(qint64 number) const
{
    if (number < 0 || number >= historyLines)
        return QString();
    if (cachedFirst < 0 || number < cachedFirst || number >= cachedFirst + cached.size()) {
        cachedFirst = number - number % CachedLines;
        cached = lines(cachedFirst, CachedLines);
    }
    const qint64 at = number - cachedFirst;
    return at < cached.size() ? cached.at(int(at)) : QString();
}
