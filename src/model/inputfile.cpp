// SPDX-License-Identifier: Apache-2.0
#include "model/inputfile.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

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

} // namespace

InputFile InputFile::read(const QString &path, qint64 limit)
{
    InputFile result;
    QFile file;
#ifdef Q_OS_UNIX
    // Opened without waiting (a pipe would wait for a writer) and asked what it is once open,
    // so that the file looked at is the one read.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        result.error = QString::fromLocal8Bit(std::strerror(errno));
        return result;
    }
    struct stat status;
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        result.error = notRegular();
        return result;
    }
    if (status.st_size > limit) {
        ::close(fd);
        result.error = tooLarge(limit);
        return result;
    }
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        result.error = file.errorString();
        return result;
    }
#else
    const QFileInfo info(path);
    if (info.exists() && !info.isFile()) {
        result.error = notRegular();
        return result;
    }
    if (info.size() > limit) {
        result.error = tooLarge(limit);
        return result;
    }
    file.setFileName(path);
    if (!file.open(QIODevice::ReadOnly)) {
        result.error = file.errorString();
        return result;
    }
#endif
    constexpr qint64 Piece = qint64(1024) * 1024;
    for (;;) {
        const QByteArray piece = file.read(Piece);
        if (file.error() != QFileDevice::NoError) {
            result.error = file.errorString();
            result.bytes.clear();
            return result;
        }
        if (piece.isEmpty())
            break;
        if (result.bytes.size() + piece.size() > limit) {
            result.error = tooLarge(limit);
            result.bytes.clear();
            return result;
        }
        result.bytes += piece;
    }
    result.ok = true;
    return result;
}
