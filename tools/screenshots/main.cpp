// SPDX-License-Identifier: Apache-2.0
// Saves a PNG of every wizard page but the data definition page (taken on a real X server by
// the real-display test), as a user sees it with the sample receipts on the wire:
//   tarnwick-screenshots [SAMPLE_FILE] [OUTPUT_FOLDER]
// Defaults: samples/receipts-utf8.txt and docs/screenshots below the source tree.

#include "app/mainwindow.h"
#include "app/stylesheet.h"
#include "wizard/wizardmodel.h"
#include "model/filterrule.h"
#include "pages/welcomepage.h"
#include "panels/livetextview.h"
#include "ruleeditor/ruletablelayout.h"
#include "widgets/velmobutton.h"
#include "wizard/wizard.h"
#include "wizard/wizardpage.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTextStream>
#include <QTimer>

#include <QKeyEvent>

#include <cstdio>
#include <functional>

namespace {

const char *sourceDir = TARNWICK_SOURCE_DIR;

void settle(int ms = 50)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

bool waitFor(const std::function<bool()> &condition, int ms = 5000)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

void click(QWidget *widget)
{
    if (auto *button = qobject_cast<QAbstractButton *>(widget))
        button->click();
    settle();
}

void press(Wizard *wizard, WizardButtonBar::Button button)
{
    click(wizard->bar()->button(button));
}

bool save(QWidget *window, const QDir &out, const QString &name)
{
    settle(100);
    const QString path = out.filePath(name + QStringLiteral(".png"));
    if (!window->grab().save(path)) {
        std::fprintf(stderr, "tarnwick-screenshots: cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}

// The rule table's open editor of a type; closed ones are hidden until they are deleted.
template<typename Editor>
Editor *openEditor(QTableView *view)
{
    const QList<Editor *> editors = view->viewport()->findChildren<Editor *>();
    for (Editor *editor : editors) {
        if (editor->isVisible())
            return editor;
    }
    return nullptr;
}

void sendKey(QWidget *widget, int key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &release);
}

// Types a text into the rule table's cell as the user does: the cell's editor, then Return.
bool setCell(QTableView *view, int row, int column, const QString &text)
{
    // A new row's Text cell is already being edited.
    if (!openEditor<QLineEdit>(view)) {
        const QModelIndex index = view->model()->index(row, column);
        view->setCurrentIndex(index);
        view->edit(index);
        settle();
    }
    auto *edit = openEditor<QLineEdit>(view);
    if (!edit)
        return false;
    edit->setText(text);
    sendKey(edit, Qt::Key_Return);
    settle();
    return true;
}

// Picks an action from the Action cell's list with the keys, then commits it with Return.
bool chooseAction(QTableView *view, int row, int item)
{
    view->edit(view->model()->index(row, RuleTable::ActionColumn));
    QComboBox *combo = nullptr;
    if (!waitFor([&] {
            return (combo = openEditor<QComboBox>(view)) && combo->view()->isVisible();
        }))
        return false;
    for (int i = combo->currentIndex(); i < item; ++i)
        sendKey(combo->view(), Qt::Key_Down);
    sendKey(combo->view(), Qt::Key_Return);
    settle();
    sendKey(combo, Qt::Key_Return);
    settle();
    return true;
}

// The data definition page as the README describes it: the sample's markers, CR LF as line
// break and the printer's control sequences ignored, all entered through the table's editors.
bool fillRuleTable(Wizard *wizard)
{
    auto *table = wizard->currentPage()->findChild<QTableView *>();
    if (!table) {
        std::fprintf(stderr, "tarnwick-screenshots: the data definition page has no rule table\n");
        return false;
    }
    bool entered =
            setCell(table, MarkerUsage::Start, RuleTable::TextColumn, QStringLiteral("<ESC>@"))
            && setCell(table, MarkerUsage::End, RuleTable::TextColumn,
                       QStringLiteral("<GS>VA<ETX>"))
            && setCell(table, MarkerUsage::Canceled, RuleTable::TextColumn,
                       QStringLiteral("*** VOID ***"));
    const QStringList ignored{ QStringLiteral("<ESC>a<SOH>"), QStringLiteral("<ESC>a<NUL>"),
                               QStringLiteral("<ESC>E<SOH>"), QStringLiteral("<ESC>E<NUL>"),
                               QStringLiteral("<GS>!<DC1>"),  QStringLiteral("<GS>!<SOH>"),
                               QStringLiteral("<GS>!<NUL>"),  QStringLiteral("<ESC>p<NUL><EM>x"),
                               QStringLiteral("<ESC>d<ETX>") };
    auto *addRule = wizard->currentPage()->findChild<QPushButton *>(QStringLiteral("AddRule"));
    if (addRule) {
        click(addRule);
        entered = entered
                && setCell(table, RuleTable::MarkerRowCount, RuleTable::TextColumn,
                           QStringLiteral("<CR><LF>"));
        for (int i = 0; i < ignored.size(); ++i) {
            click(addRule);
            const int row = RuleTable::MarkerRowCount + 1 + i;
            entered = entered && setCell(table, row, RuleTable::TextColumn, ignored.at(i))
                    && chooseAction(table, row, int(RuleAction::Ignore));
        }
    }
    if (!entered)
        std::fprintf(stderr, "tarnwick-screenshots: the rules could not be entered in the table\n");
    return entered;
}

// Walks the wizard from the welcome page to the last one against the sample device on this
// port and saves each page; false when a page could not be reached or saved.
bool saveEveryPage(MainWindow &window, const QDir &out, quint16 port, qint64 streamSize)
{
    auto *wizard = qobject_cast<Wizard *>(window.centralWidget());
    bool ok = save(&window, out, QStringLiteral("1-welcome"));

    const QList<VelmoButton *> choices = wizard->currentPage()->findChildren<VelmoButton *>();
    for (VelmoButton *choice : choices) {
        if (choice->text() == QStringLiteral("TCP Connection"))
            click(choice);
    }
    press(wizard, WizardButtonBar::Next);
    const QList<QLineEdit *> edits = wizard->currentPage()->findChildren<QLineEdit *>();
    if (edits.size() != 2) {
        std::fprintf(stderr, "tarnwick-screenshots: the TCP page has no address and port fields\n");
        return false;
    }
    edits.at(0)->setText(QStringLiteral("127.0.0.1"));
    edits.at(1)->setText(QString::number(port));
    ok = save(&window, out, QStringLiteral("2-tcp-connection")) && ok;

    press(wizard, WizardButtonBar::Next);
    if (!waitFor([&] { return wizard->model()->data().size() == streamSize; })) {
        std::fprintf(stderr, "tarnwick-screenshots: the sample stream did not arrive\n");
        return false;
    }
    // The raw area follows the end of the stream; the picture shows its start, the first
    // receipt with its CJK text, as the user sees it after scrolling up.
    if (auto *raw = wizard->currentPage()->findChild<LiveTextView *>())
        raw->verticalScrollBar()->setValue(0);
    ok = save(&window, out, QStringLiteral("3-receive-raw-data")) && ok;

    press(wizard, WizardButtonBar::NoData);
    ok = save(&window, out, QStringLiteral("4-no-data")) && ok;
    press(wizard, WizardButtonBar::Previous);

    press(wizard, WizardButtonBar::Next);
    if (!fillRuleTable(wizard))
        return false;
    // The data definition page's picture is taken on a real X server, its rules typed into the
    // editor by real input: the test xdisplay_wholeWizard writes it.

    press(wizard, WizardButtonBar::Next);
    ok = save(&window, out, QStringLiteral("6-confirm")) && ok;
    press(wizard, WizardButtonBar::Yes);
    ok = save(&window, out, QStringLiteral("7-congratulations")) && ok;
    return ok;
}

struct Options
{
    QString samplePath;
    QString outputDir;
};

Options parseOptions(const QStringList &arguments)
{
    const QString source = QString::fromUtf8(sourceDir);
    Options options;
    options.samplePath = arguments.value(1, source + QStringLiteral("/samples/receipts-utf8.txt"));
    options.outputDir = arguments.value(2, source + QStringLiteral("/docs/screenshots"));
    return options;
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    installApplicationTheme();

    const Options options = parseOptions(app.arguments());
    const QDir out(options.outputDir);
    QFile sample(options.samplePath);
    if (!sample.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "tarnwick-screenshots: cannot read %s\n",
                     qPrintable(options.samplePath));
        return 1;
    }
    const QByteArray stream = sample.readAll();
    if (!QDir().mkpath(out.absolutePath())) {
        std::fprintf(stderr, "tarnwick-screenshots: cannot create %s\n",
                     qPrintable(out.absolutePath()));
        return 1;
    }

    // The sample device: every client gets the whole stream.
    QTcpServer device;
    // The port the README tells users to type, unless something else holds it.
    if (!device.listen(QHostAddress::LocalHost, 9100)
        && !device.listen(QHostAddress::LocalHost, 0)) {
        std::fprintf(stderr, "tarnwick-screenshots: cannot listen on 127.0.0.1\n");
        return 1;
    }
    QObject::connect(&device, &QTcpServer::newConnection, &device, [&] {
        while (QTcpSocket *client = device.nextPendingConnection())
            client->write(stream);
    });

    MainWindow window;
    window.show();
    return saveEveryPage(window, out, device.serverPort(), stream.size()) ? 0 : 1;
}
