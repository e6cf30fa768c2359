// SPDX-License-Identifier: Apache-2.0
#include "model/bytesnapshot.h"

#include "model/modelcore.h"

#include <QTimer>

#include <algorithm>
#include <cstring>
#include <utility>

ByteSnapshot::ByteSnapshot(const ModelCore *model, QObject *parent) : QObject(parent), model(model)
{
}

void ByteSnapshot::start()
{
    const qint64 kept = model->data().size();
    receivedAtStart = model->bytesReceived();
    first = receivedAtStart - kept;
    filledFrom = receivedAtStart;
    // Not touched yet, so its pages cost nothing until a slice is copied into them.
    copy = QByteArray(int(kept), Qt::Uninitialized);
    copying = true;
    step();
}

void ByteSnapshot::step()
{
    if (!copying)
        return;
    if (model->bytesReceived() < receivedAtStart) {
        // The data were cleared (another device): what is kept now is wanted.
        start();
        return;
    }
    // Held only for this step: the model's next arrival finds its buffer unshared again.
    const QByteArray kept = model->data();
    const qint64 keptFrom = model->bytesReceived() - kept.size();
    const qint64 from = std::max({ filledFrom - SliceBytes, first, keptFrom });
    if (from < filledFrom)
        std::memcpy(copy.data() + (from - first), kept.constData() + (from - keptFrom),
                    size_t(filledFrom - from));
    filledFrom = std::min(filledFrom, std::max(from, keptFrom));
    if (filledFrom == first || filledFrom <= keptFrom) {
        finish();
        return;
    }
    QTimer::singleShot(0, this, &ByteSnapshot::step);
}

void ByteSnapshot::finish()
{
    copying = false;
    // The cap dropped the oldest bytes before they were reached: the copy starts after them.
    if (filledFrom > first)
        copy.remove(0, int(filledFrom - first));
    const QByteArray bytes = std::exchange(copy, QByteArray());
    emit ready(bytes);
}
