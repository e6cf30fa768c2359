// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QString>

#ifdef TARNWICK_HAVE_WEBKIT
#  include <QWebView>
using HelpViewBase = QWebView;
#else
#  include <QTextBrowser>
using HelpViewBase = QTextBrowser;
#endif

class QUrl;

// Shows the help pages and nothing else. Anyone who can write into the help folder decides what
// the page holds, so the view runs no scripts or plugins, fetches nothing from the network or
// from files outside its folder, and follows no links, redirects or form submissions.
class HelpView : public HelpViewBase
{
    Q_OBJECT
public:
    HelpView(const QString &folder, QWidget *parent);

    // Shows the page with an empty base URL.
    void showHtml(const QString &html);

    // True only for a local file inside the help folder (after links and ".." are resolved).
    bool mayLoad(const QUrl &url) const;

#ifndef TARNWICK_HAVE_WEBKIT
protected:
    QVariant loadResource(int type, const QUrl &name) override;
#endif

private:
    QString folder; // canonical path, empty when the folder does not exist
};
