// SPDX-License-Identifier: Apache-2.0
#include "support/paths.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace TestSupport {

QString sourcePath(const QString &relative)
{
    // An absolute path comes back unchanged, since filePath() puts the folder only before relative
    // ones.
    return QDir(QStringLiteral(TARNWICK_SOURCE_DIR)).filePath(relative);
}

QString generatedPath(const QString &relative)
{
    return QDir(QStringLiteral(TARNWICK_GENERATED_DIR)).filePath(relative);
}

QString checkProgram()
{
    return QStringLiteral(TARNWICK_CHECK_PROGRAM);
}

QString sampleDeviceProgram()
{
    return QStringLiteral(TARNWICK_DEVICE_PROGRAM);
}

QString imageGeneratorProgram()
{
    return QStringLiteral(TARNWICK_IMAGEGEN_PROGRAM);
}

QByteArray readAllOf(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

QByteArray repeatedSample(const QString &name, int size)
{
    const QByteArray one = readAllOf(sourcePath(QStringLiteral("samples/") + name));
    QByteArray all;
    // Whole copies are appended, so the result may run past size by less than one copy: 300 bytes
    // repeated to 1000 end at 1200.
    all.reserve(size + one.size());
    // An unreadable or empty sample adds nothing, so without the first test the loop would never
    // end.
    while (!one.isEmpty() && all.size() < size)
        all += one;
    return all;
}

QByteArray readSample(const QString &name)
{
    return readAllOf(sourcePath(QStringLiteral("samples/") + name));
}

QString writeFile(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    // A short write counts as a failure too; the file closes on return, before the caller uses the
    // path.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return QString();
    return path;
}

} // namespace TestSupport
