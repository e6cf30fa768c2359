// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "app/helptextview.h"

#include <QString>

#ifdef TARNWICK_HAVE_WEBKIT
#  include <QWebView>

class QUrl;

// Shows the help pages and nothing else. Anyone who can write into the help folder decides what
// the page holds, so the view runs no scripts or plugins, fetches nothing from the network or
// from files outside its folder, and follows no links, redirects or form submissions.
class HelpView : public QWebView
{
    Q_OBJECT
public:
    HelpView(const QString &folder, QWidget *parent);

    // Shows the page with an empty base URL.
    void showHtml(const QString &html);

    // True only for a local file inside the help folder (after links and ".." are resolved).
    bool mayLoad(const QUrl &url) const { return helpFolderHolds(folder, url); }

private:
    QString folder; // canonical path, empty when the folder does not exist
};

#else

// Without WebKit the help is shown in the text browser.
using HelpView = HelpTextView;

#endif
