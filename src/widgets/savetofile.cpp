// SPDX-License-Identifier: Apache-2.0
#include "widgets/savetofile.h"

#include "widgets/plaintext.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QSaveFile>

namespace {

SaveFileNameChooser &chooser()
{
    static SaveFileNameChooser instance;
    return instance;
}

} // namespace

void setSaveFileNameChooser(const SaveFileNameChooser &newChooser)
{
    chooser() = newChooser;
}

bool writeWholeFile(const QString &fileName, const QByteArray &bytes, QString *reason)
{
    // QSaveFile writes beside the target and renames only after everything was written, so a
    // full disk or a vanished folder never leaves a truncated file under the chosen name.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        *reason = file.errorString();
        return false;
    }
    // Unbuffered, and on after a short write: a disk that fills up takes what fits and reports
    // nothing; only the write after that one fails and says why ("No space left on device").
    qint64 written = 0;
    while (written < bytes.size()) {
        const qint64 count = file.write(bytes.constData() + written, bytes.size() - written);
        if (count <= 0) {
            *reason = file.errorString();
            file.cancelWriting();
            return false;
        }
        written += count;
    }
    if (!file.commit()) {
        *reason = file.errorString();
        return false;
    }
    return true;
}

QString saveToFile(QWidget *parent, const QString &caption, const QString &suggestedName,
                   const QString &filter, const QByteArray &bytes)
{
    const QString suggestedPath = QDir::home().filePath(suggestedName);
    QString fileName = chooser()
            ? chooser()(parent, caption, suggestedPath, filter)
            : QFileDialog::getSaveFileName(parent, caption, suggestedPath, filter);
    if (fileName.isEmpty())
        return QString();

    QString reason;
    if (!writeWholeFile(fileName, bytes, &reason)) {
        showPlainMessage(
                parent, QMessageBox::Warning, caption,
                QCoreApplication::translate("SaveToFile",
                                            "Could not save %1:\n%2\n\nThe file was not written.")
                        .arg(QDir::toNativeSeparators(fileName), reason));
        return QString();
    }
    return fileName;
}
