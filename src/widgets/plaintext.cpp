// SPDX-License-Identifier: Apache-2.0
#include "widgets/plaintext.h"

#include <QTextDocument>

QString plainToolTip(const QString &text)
{
    // A tool tip has no text format of its own; a text Qt would take for rich text is handed
    // over escaped instead, which shows the same characters.
    if (!Qt::mightBeRichText(text))
        return text;
    return Qt::convertFromPlainText(text, Qt::WhiteSpacePre);
}

void showPlainMessage(QWidget *parent, QMessageBox::Icon icon, const QString &title,
                      const QString &text)
{
    QMessageBox box(icon, title, text, QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}
