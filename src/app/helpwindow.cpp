#include "app/helpwindow.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QUrl>
#include <QVBoxLayout>

#ifdef TARNWICK_HAVE_WEBKIT
#include <QWebView>
using HelpView = QWebView;
#else
#include <QTextBrowser>
using HelpView = QTextBrowser;
#endif

HelpWindow::HelpWindow(const QString &title, const QString &folder, const QString &fileName)
    : QWidget(nullptr)
{
    // The program ends with the wizard's window; an open help window does not keep it running.
    setAttribute(Qt::WA_QuitOnClose, false);
    QFile file(QDir(folder).filePath(fileName));
    auto *layout = new QVBoxLayout(this);
    auto *view = new HelpView(this);
    layout->addWidget(view);
    setWindowTitle(title);

    // A missing or unreadable file reads as nothing and leaves the page blank.
    file.open(QIODevice::ReadOnly);
    const QByteArray bytes = file.readAll();
    const QString html = QString::fromUtf8(bytes.constData());  // stops at the first NUL byte
#ifdef TARNWICK_HAVE_WEBKIT
    view->setHtml(html, QUrl());
#else
    view->setHtml(html);  // a fresh document has an empty base URL
#endif
    resize(700, 500);
}
