// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

// Reads a file the user names: a settings file whole, within a stated size; a capture in
// pieces, whatever its size. Only a regular file is read: a folder, a device such as /dev/zero
// or a named pipe is refused before anything is read, so that nothing waits for a writer or
// reads without end. A file read whole is read in pieces too, so a file that grows past the size
// while it is read is refused.
struct InputFile
{
    // Settings files are a few lines; anything bigger is not one.
    static constexpr qint64 SettingsLimit = qint64(4) * 1024 * 1024;
    // A capture is read in pieces of this size, whatever its size.
    static constexpr qint64 CapturePiece = qint64(8) * 1024 * 1024;

    bool ok = false;
    QByteArray bytes;
    QString error; // why it was not read (the caller names the file)

    static InputFile read(const QString &path, qint64 limit);

    // Reads a file of any size to its end in pieces of at most `piece` bytes, handing each to
    // `take` as it is read, so that no more than a piece is held here; `take` returns false to
    // stop early. The same files are refused as by read(), before anything is read. False, with
    // `error` saying why, when the file cannot be opened or a read fails.
    static bool readInPieces(const QString &path, qint64 piece,
                             const std::function<bool(const QByteArray &)> &take, QString *error);
};
