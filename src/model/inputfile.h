// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QByteArray>
#include <QString>

// Reads a file the user names (a settings file, a capture) whole, within a stated size. Only a
// regular file is read: a folder, a device such as /dev/zero or a named pipe is refused before
// anything is read, so that nothing waits for a writer or reads without end. The file is read
// in pieces, so a file that grows past the size while it is read is refused too.
struct InputFile
{
    // Settings files are a few lines; anything bigger is not one.
    static constexpr qint64 SettingsLimit = qint64(4) * 1024 * 1024;
    // A capture is decoded and cut in memory at once, which takes several times its size.
    static constexpr qint64 CaptureLimit = qint64(512) * 1024 * 1024;

    bool ok = false;
    QByteArray bytes;
    QString error; // why it was not read (the caller names the file)

    static InputFile read(const QString &path, qint64 limit);
};
