// SPDX-License-Identifier: Apache-2.0
#include "model/inputfile.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <limits>

#ifdef Q_OS_UNIX
#  include <cerrno>
#  include <cstring>
#  include <fcntl.h>
#  include <sys/stat.h>
#  include <unistd.h>
#endif

namespace {

QString tooLarge(qint64 limit)
{
    return QCoreApplication::translate("InputFile",
                                       "it is larger than %1 MB, more than is read here")
            .arg(limit / (qint64(1024) * 1024));
}

QString notRegular()
{
    return QCoreApplication::translate(
            "InputFile", "it is not a regular file (but a folder, a device or a pipe)");
}

// Opens the file at `path` for reading when it is a regular file of at most `limit` bytes;
// otherwise `error` says why not.
bool openRegularFile(const QString &path, qint64 limit, QFile &file, QString *error)
{
#ifdef Q_OS_UNIX
    // Opened without waiting (a pipe would wait for a writer) and asked what it is once open,
    // so that the file looked at is the one read.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        *error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    struct stat status;
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        *error = notRegular();
        return false;
    }
    if (status.st_size > limit) {
        ::close(fd);
        *error = tooLarge(limit);
        return false;
    }
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        *error = file.errorString();
        return false;
    }
#else
    const QFileInfo info(path);
    if (info.exists() && !info.isFile()) {
        *error = notRegular();
        return false;
    }
    if (info.size() > limit) {
        *error = tooLarge(limit);
        return false;
    }
    file.setFileName(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = file.errorString();
        return false;
    }
#endif
    return true;
}

// Reads the open file to its end, piece by piece, into `bytes`; on a read error, or once it
// grows past `limit`, `bytes` is left empty and `error` says why.
bool readPieces(QFile &file, qint64 limit, QByteArray *bytes, QString *error)
{
    constexpr qint64 Piece = qint64(1024) * 1024;
    for (;;) {
        const QByteArray piece = file.read(Piece);
        if (file.error() != QFileDevice::NoError) {
            *error = file.errorString();
            bytes->clear();
            return false;
        }
        if (piece.isEmpty())
            break;
        if (bytes->size() + piece.size() > limit) {
            *error = tooLarge(limit);
            bytes->clear();
            return false;
        }
        *bytes += piece;
    }
    return true;
}

} // namespace

InputFile InputFile::read(const QString &path, qint64 limit)
{
    InputFile result;
    QFile file;
    if (!openRegularFile(path, limit, file, &result.error))
        return result;
    if (!readPieces(file, limit, &result.bytes, &result.error))
        return result;
    result.ok = true;
    return result;
}

bool InputFile::readInPieces(const QString &path, qint64 piece,
                             const std::function<bool(const QByteArray &)> &take, QString *error)
{
    QFile file;
    if (!openRegularFile(path, std::numeric_limits<qint64>::max(), file, error))
        return false;
    for (;;) {
        const QByteArray bytes = file.read(qMax<qint64>(1, piece));
        if (file.error() != QFileDevice::NoError) {
            *error = file.errorString();
            return false;
        }
        if (bytes.isEmpty() || !take(bytes))
            return true;
    }
}
