// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QString>
#include <QTextBrowser>

class QUrl;

// True only for a local file inside the folder (canonical; after links and ".." are resolved).
bool helpFolderHolds(const QString &canonicalFolder, const QUrl &url);

// The help pages in a text browser: what a screen reader reads whole, and the help view where
// there is no WebKit. It follows no links and loads nothing from outside the help folder.
class HelpTextView : public QTextBrowser
{
    Q_OBJECT
public:
    HelpTextView(const QString &folder, QWidget *parent);

    // Shows the page with an empty base URL.
    void showHtml(const QString &html);

    bool mayLoad(const QUrl &url) const { return helpFolderHolds(folder, url); }

protected:
    QVariant loadResource(int type, const QUrl &name) override;

private:
    QString folder; // canonical path, empty when the folder does not exist
};
