// SPDX-License-Identifier: Apache-2.0
#include "app/helpview.h"

#ifdef TARNWICK_HAVE_WEBKIT
#  include <QFileInfo>
#  include <QNetworkAccessManager>
#  include <QNetworkRequest>
#  include <QWebFrame>
#  include <QWebPage>
#  include <QWebSettings>

namespace {

// Hands every load outside the help folder an error reply instead of the resource.
class HelpNetworkAccess : public QNetworkAccessManager
{
    Q_OBJECT
public:
    // The page owns this manager and the view owns the page; the view is only borrowed here.
    HelpNetworkAccess(const HelpView *view, QObject *parent)
        : QNetworkAccessManager(parent), view(view)
    {
    }

protected:
    // Other operations, such as POST, are refused even for a file inside the folder. A refusal
    // still returns a reply object, so the load ends as an ordinary failed one.
    QNetworkReply *createRequest(Operation op, const QNetworkRequest &request,
                                 QIODevice *outgoingData) override
    {
        if (op == GetOperation && view->mayLoad(request.url()))
            return QNetworkAccessManager::createRequest(op, request, outgoingData);
        // A request without a URL fails at once with "protocol unknown".
        return QNetworkAccessManager::createRequest(GetOperation, QNetworkRequest(QUrl()), nullptr);
    }

private:
    const HelpView *view;
};

// Refuses every navigation but the one that shows the help text.
class HelpPage : public QWebPage
{
    Q_OBJECT
public:
    using QWebPage::QWebPage;

    // Raised only while showHtml hands over its text.
    bool showingHelp = false;

protected:
    // The type alone is not enough: Other also covers navigation started by neither a click nor a
    // form, so the flag must be up as well. Subframes are refused even then.
    bool acceptNavigationRequest(QWebFrame *frame, const QNetworkRequest &request,
                                 NavigationType type) override
    {
        Q_UNUSED(request)
        return showingHelp && frame == mainFrame() && type == NavigationTypeOther;
    }

    QWebPage *createWindow(WebWindowType) override { return nullptr; }
};

} // namespace

HelpView::HelpView(const QString &folder, QWidget *parent)
    : QWebView(parent), folder(QFileInfo(folder).canonicalFilePath())
{
    auto *page = new HelpPage(this);
    page->setNetworkAccessManager(new HelpNetworkAccess(this, page));
    // A clicked link becomes a linkClicked signal instead of a navigation.
    page->setLinkDelegationPolicy(QWebPage::DelegateAllLinks);
    QWebSettings *settings = page->settings();
    settings->setAttribute(QWebSettings::JavascriptEnabled, false);
    settings->setAttribute(QWebSettings::JavascriptCanOpenWindows, false);
    settings->setAttribute(QWebSettings::JavascriptCanAccessClipboard, false);
    settings->setAttribute(QWebSettings::PluginsEnabled, false);
    settings->setAttribute(QWebSettings::JavaEnabled, false);
    settings->setAttribute(QWebSettings::LocalContentCanAccessRemoteUrls, false);
    settings->setAttribute(QWebSettings::DnsPrefetchEnabled, false);
    settings->setAttribute(QWebSettings::LocalStorageEnabled, false);
    settings->setAttribute(QWebSettings::OfflineStorageDatabaseEnabled, false);
    settings->setAttribute(QWebSettings::OfflineWebApplicationCacheEnabled, false);
    settings->setAttribute(QWebSettings::XSSAuditingEnabled, true);
    // Installed once fully set up. showHtml casts page() back to HelpPage, so no other kind of
    // page may take its place.
    setPage(page);
}

void HelpView::showHtml(const QString &html)
{
    auto *helpPage = static_cast<HelpPage *>(page());
    // The flag must be up before setHtml and down right after it, so that later navigations are
    // refused. Images may load afterwards; they go through the network manager, which does not
    // look at the flag.
    helpPage->showingHelp = true;
    setHtml(html, QUrl());
    helpPage->showingHelp = false;
}

#  include "helpview.moc"
#endif
