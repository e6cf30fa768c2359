// SPDX-License-Identifier: Apache-2.0
#include "app/helptextview.h"

#include <QFileInfo>
#include <QUrl>

bool helpFolderHolds(const QString &canonicalFolder, const QUrl &url)
{
    if (canonicalFolder.isEmpty() || !url.isLocalFile())
        return false;
    const QString path = QFileInfo(url.toLocalFile()).canonicalFilePath();
    return !path.isEmpty() && path.startsWith(canonicalFolder + QLatin1Char('/'));
}

HelpTextView::HelpTextView(const QString &folder, QWidget *parent)
    : QTextBrowser(parent), folder(QFileInfo(folder).canonicalFilePath())
{
    // Links only report their target; nothing is opened, in the view or outside.
    setOpenLinks(false);
    setOpenExternalLinks(false);
}

void HelpTextView::showHtml(const QString &html)
{
    setHtml(html); // a fresh document has an empty base URL
}

QVariant HelpTextView::loadResource(int type, const QUrl &name)
{
    // Empty but not null: for a null answer the document would read the file itself.
    if (!mayLoad(name))
        return QVariant(QByteArray(""));
    return QTextBrowser::loadResource(type, name);
}
