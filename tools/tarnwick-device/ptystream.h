#ifndef PTYSTREAM_H
#define PTYSTREAM_H

#include "streampacer.h"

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

    QString terminalPath() const { return m_terminalPath; }
    QString errorString() const { return m_errorString; }

protected:
    qint64 writeToSink(const char *data, qint64 size) override;

private:
    bool fail(const QString &what);

    int m_master = -1;
    int m_terminal = -1;
    QString m_terminalPath;
    QString m_errorString;
};

#endif // PTYSTREAM_H
