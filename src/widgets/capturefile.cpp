// SPDX-License-Identifier: Apache-2.0
#include "widgets/capturefile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#ifdef Q_OS_UNIX
#  include <cerrno>
#  include <cstring>
#  include <unistd.h>
#endif

CaptureFile::CaptureFile(QObject *parent) : QObject(parent), targetFolder(defaultFolder())
{
    syncTimer.setInterval(1000);
    connect(&syncTimer, &QTimer::timeout, this, &CaptureFile::syncToDisk);
}

CaptureFile::~CaptureFile()
{
    if (file.isOpen()) {
        syncToDisk();
        file.close();
    }
}

void CaptureFile::setFolder(const QString &folder)
{
    targetFolder = folder;
}

QString CaptureFile::defaultFolder()
{
    QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (documents.isEmpty())
        documents = QDir::homePath();
    return QDir(documents).filePath(QStringLiteral("Tarnwick"));
}

QString CaptureFile::fileNameFor(const QDateTime &when)
{
    return QStringLiteral("capture-%1.bin").arg(when.toString(QStringLiteral("yyyy-MM-dd-HHmmss")));
}

bool CaptureFile::start(const QByteArray &alreadyReceived, const QDateTime &when)
{
    stop();
    error.clear();
    path.clear();
    if (!QDir().mkpath(targetFolder)) {
        path = targetFolder;
        fail(tr("the folder cannot be made"));
        return false;
    }
    // Two connections within a second get two files: a number is added, nothing is overwritten.
    const QDir dir(targetFolder);
    const QString name = fileNameFor(when);
    QString candidate = dir.filePath(name);
    for (int n = 2; QFileInfo::exists(candidate); ++n)
        candidate =
                dir.filePath(QString(name).insert(name.size() - 4, QStringLiteral("-%1").arg(n)));
    path = candidate;
    file.setFileName(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered)) {
        fail(file.errorString());
        return false;
    }
    syncTimer.start();
    emit stateChanged();
    if (!alreadyReceived.isEmpty() && writeAll(alreadyReceived))
        unsynced = true;
    return file.isOpen();
}

void CaptureFile::append(const QByteArray &bytes)
{
    if (!file.isOpen() || bytes.isEmpty())
        return;
    if (writeAll(bytes))
        unsynced = true;
}

bool CaptureFile::writeAll(const QByteArray &bytes)
{
    qint64 done = 0;
    while (done < bytes.size()) {
        const qint64 n = file.write(bytes.constData() + done, bytes.size() - done);
        if (n <= 0) {
            fail(file.errorString());
            return false;
        }
        done += n;
    }
    return true;
}

void CaptureFile::stop()
{
    if (!file.isOpen())
        return;
    syncToDisk();
    file.close();
    syncTimer.stop();
    emit stateChanged();
}

void CaptureFile::fail(const QString &reason)
{
    error = reason.isEmpty() ? tr("unknown error") : reason;
    if (file.isOpen())
        file.close();
    syncTimer.stop();
    unsynced = false;
    emit stateChanged();
}

void CaptureFile::syncToDisk()
{
    if (!file.isOpen())
        return;
    const bool pending = unsynced;
    unsynced = false;
    // Writing on into a file whose folder was removed would lose everything unseen.
    if (!QFileInfo::exists(path)) {
        fail(tr("the file or its folder was removed"));
        return;
    }
#ifdef Q_OS_UNIX
    // A power cut loses only what the disk has not got yet. Some file systems cannot sync a
    // file (EINVAL); what was written stands there all the same.
    if (pending && ::fsync(file.handle()) != 0 && errno != EINVAL)
        fail(QString::fromLocal8Bit(std::strerror(errno)));
#else
    if (pending)
        file.flush();
#endif
}
