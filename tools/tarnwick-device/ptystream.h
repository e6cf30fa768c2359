// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "tarnwick-device/streampacer.h"

#include <QString>

// The stream written into a pseudo-terminal whose terminal side stands in for a serial port.
class PtyStream : public StreamPacer
{
    Q_OBJECT

public:
    PtyStream(const Settings &settings, QObject *parent);
    ~PtyStream() override;

    // Opens the pseudo-terminal and puts its terminal side in raw mode; on failure returns
    // false and sets errorString().
    bool open();

    QString terminalPath() const { return ptyPath; }
    QString errorString() const { return lastError; }

protected:
    qint64 writeToSink(const char *data, qint64 size) override;

private:
    bool fail(const QString &what);

    int masterFd = -1;
    int terminalFd = -1;
    QString ptyPath;
    QString lastError;
};
