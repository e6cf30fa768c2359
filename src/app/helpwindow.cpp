// SPDX-License-Identifier: Apache-2.0
#include "app/helpwindow.h"

#include "app/helpview.h"
#include "app/helpwindowmaker.h"
#include "app/screenreader.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QShortcut>
#include <QVBoxLayout>

namespace {

// Linked in, the window offers itself to the wizard's help button.
const bool offered = [] {
    offerHelpWindow([](const QString &title, const QString &folder, const QString &fileName) {
        return static_cast<QWidget *>(new HelpWindow(title, folder, fileName));
    });
    return true;
}();

} // namespace

HelpWindow::HelpWindow(const QString &title, const QString &folder, const QString &fileName)
    : QWidget(nullptr)
{
    // The program ends with the wizard's window; an open help window does not keep it running.
    setAttribute(Qt::WA_QuitOnClose, false);
    QFile file(QDir(folder).filePath(fileName));
    auto *layout = new QVBoxLayout(this);
    setWindowTitle(title);

    // A missing or unreadable file reads as nothing and leaves the page blank.
    file.open(QIODevice::ReadOnly);
    const QByteArray bytes = file.readAll();
    const QString html = QString::fromUtf8(bytes.constData()); // stops at the first NUL byte
    const auto show = [layout, &html](auto *view) {
        layout->addWidget(view);
        view->showHtml(html);
    };
    // A screen reader gets the whole page from the text browser, but nothing from WebKit's.
    if (screenReaderActiveAtStart())
        show(new HelpTextView(folder, this));
    else
        show(new HelpView(folder, this));
    resize(700, 500);
    // Closed by Escape, as dialogs are; it only hides and comes back as it was.
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, &QWidget::close);
}
