// SPDX-License-Identifier: Apache-2.0
#include "pages/welcomepage.h"

#include "pages/recentsettingsfiles.h"
#include "pages/wizardsettings.h"
#include "widgets/messagelabel.h"
#include "widgets/velmobutton.h"
#include "wizard/wizard.h"
#include "wizard/wizardmodel.h"

#include <QButtonGroup>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QEvent>
#include <QFormLayout>
#include <QKeyEvent>
#include <QHBoxLayout>

// Lets the user choose between TCP and a serial port, and load saved settings before connecting.
// Two exclusive buttons hold the choice, which validatePage requires before Next goes on. Settings
// come from the file dialog or from the recent list; both ways end in settingsLoaded, which
// reports the result and moves the focus. The buttons also follow the model: a change caused by
// settings runs showConnectionChoice. The event filter, installed on both buttons and on the
// recent list, gives arrow keys and Return their meaning.
WelcomePage::WelcomePage(Wizard *wizard) : WizardPage(wizard)
{
    setTitle(tr("Welcome"));
    auto *group = new QButtonGroup(this);
    tcpButton = new VelmoButton(tr("TCP Connection"), this);
    comButton = new VelmoButton(tr("COM Port"), this);
    tcpButton->setCheckable(true);
    comButton->setCheckable(true);
    // With -1 the group assigns the id itself. The group is exclusive by default, so checking one
    // button unchecks the other.
    group->addButton(tcpButton, -1);
    group->addButton(comButton, -1);
    // Unlike the bar's buttons the two choices take the focus: the arrow keys move between
    // them, Space chooses, Return chooses and goes on.
    for (VelmoButton *choice : { tcpButton, comButton }) {
        choice->setFocusPolicy(Qt::StrongFocus);
        choice->installEventFilter(this);
    }
    tcpButton->setAccessibleDescription(
            tr("The device is reached over the network. Arrow keys choose, Return goes on."));
    comButton->setAccessibleDescription(
            tr("The device is on a serial port. Arrow keys choose, Return goes on."));
    formLayout()->addRow(tcpButton);
    formLayout()->addRow(comButton);

    problemLabel = new MessageLabel(this);
    problemLabel->setObjectName(QStringLiteral("InputProblem"));
    formLayout()->addRow(problemLabel);

    // Settings saved at an earlier visit come back before the device is connected (Alt+L).
    auto *load = new VelmoButton(tr("&Load settings…"), this);
    load->setObjectName(QStringLiteral("LoadSettings"));
    load->setToolTip(tr("Read the encoding, markers and rules from a saved settings file"));
    load->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto *loadRow = new QHBoxLayout;
    loadRow->addWidget(load);
    loadRow->addStretch(1);
    formLayout()->addRow(loadRow);
    loadedLabel = new MessageLabel(this);
    loadedLabel->setObjectName(QStringLiteral("SettingsLoaded"));
    formLayout()->addRow(loadedLabel);
    connect(load, &QPushButton::clicked, this, [this] {
        if (WizardSettings::load(this->wizard, this))
            settingsLoaded();
    });

    // The files saved or loaded lately, newest first: one activation (double click, Return)
    // loads one.
    recentLabel = new QLabel(tr("Recent settings:"), this);
    recentList = new QListWidget(this);
    recentList->setObjectName(QStringLiteral("RecentSettings"));
    recentList->setAccessibleName(tr("Recent settings files"));
    recentList->setAccessibleDescription(
            tr("Settings files saved or loaded lately, newest first. Return loads one."));
    // The height is fixed at 104 pixels, so a longer list scrolls instead of stretching the page.
    recentList->setFixedHeight(5 * 20 + 4);
    recentList->installEventFilter(this);
    recentLabel->setBuddy(recentList);
    formLayout()->addRow(recentLabel);
    formLayout()->addRow(recentList);
    connect(recentList, &QListWidget::itemActivated, this,
            [this](QListWidgetItem *item) { loadRecent(item); });
    showRecentFiles();

    // The connection that settings bring (loaded, or from the command line) is the choice.
    showConnectionChoice();
    // Changes with another cause are ignored, so they do not override a button the user has
    // pressed.
    connect(wizard->model(), &WizardModel::changed, this, [this](const ModelChange &change) {
        if (change.cause == ModelChange::Cause::Settings)
            showConnectionChoice();
    });
    // The group emits this for a user's click and for click(), but not for setChecked();
    // showConnectionChoice therefore clears the message itself.
    connect(group, QOverload<QAbstractButton *>::of(&QButtonGroup::buttonClicked), problemLabel,
            &MessageLabel::clearMessage);
}

bool WelcomePage::focusOnArrival()
{
    (comButton->isChecked() ? comButton : tcpButton)->setFocus(Qt::TabFocusReason);
    return true;
}

void WelcomePage::initializePage()
{
    showRecentFiles();
}

// Rebuilds the list from scratch, which deletes the old items: a pointer to one must not be used
// after this call.
void WelcomePage::showRecentFiles()
{
    recentList->clear();
    const QStringList files = RecentSettingsFiles::files();
    for (const QString &file : files) {
        auto *item = new QListWidgetItem(QDir::toNativeSeparators(file), recentList);
        // The row shows the path with native separators; the path as it was stored is kept here,
        // and loadRecent opens that one.
        item->setData(Qt::UserRole, file);
        item->setToolTip(item->text());
    }
    // Without recent files the label and the empty list both disappear from the form.
    recentLabel->setVisible(!files.isEmpty());
    recentList->setVisible(!files.isEmpty());
    // A current row lets Return load the newest file at once, without an arrow key first.
    if (!files.isEmpty())
        recentList->setCurrentRow(0);
}

void WelcomePage::loadRecent(QListWidgetItem *item)
{
    // The event filter passes currentItem(), which is null when no row is current.
    if (!item)
        return;
    // Copied out first, because a successful load ends in showRecentFiles, which deletes the item.
    const QString file = item->data(Qt::UserRole).toString();
    QString problem;
    QString note;
    // On failure only the problem is shown, and the page keeps its message, list and focus as they
    // were.
    if (!WizardSettings::loadFile(wizard, file, &problem, &note)) {
        WizardSettings::tellLoadProblem(this, file, problem);
        return;
    }
    WizardSettings::tellLoadNote(this, note);
    settingsLoaded();
}

void WelcomePage::settingsLoaded()
{
    // Asks the model, not the file: a file without a connection leaves the earlier one in place,
    // and that one counts here too.
    const bool withConnection =
            wizard->model()->settings().connection.kind != ConnectionSettings::None;
    loadedLabel->showMessage(withConnection
                                     ? tr("Settings loaded with the connection: press Next to "
                                          "connect.")
                                     : tr("Settings loaded: choose the connection and go on."),
                             MessageLabel::Good);
    // The load has just added its file to the recent ones, so the list is read again.
    showRecentFiles();
    // Return now goes on with the connection chosen.
    if (withConnection)
        (isComChosen() ? comButton : tcpButton)->setFocus(Qt::OtherFocusReason);
}

void WelcomePage::showConnectionChoice()
{
    switch (wizard->model()->settings().connection.kind) {
    case ConnectionSettings::Tcp:
        tcpButton->setChecked(true);
        break;
    case ConnectionSettings::Serial:
        comButton->setChecked(true);
        break;
    case ConnectionSettings::None:
        // Settings without a connection leave the buttons and any problem message untouched.
        return;
    }
    problemLabel->clearMessage();
}

// Sees key presses before the watched widget does. Returning true consumes the key; what is not
// consumed goes to the base class and then on to the widget.
bool WelcomePage::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == recentList && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Loads and stays: the page says what came back before Next goes on.
            loadRecent(recentList->currentItem());
            // Consumed, so the list does not also emit itemActivated for this key and load the
            // file a second time.
            return true;
        }
    }
    // Null for the recent list, whose other keys therefore skip the block below and keep their
    // usual effect.
    auto *choice = qobject_cast<VelmoButton *>(watched);
    if (choice && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        switch (key->key()) {
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_Left:
        case Qt::Key_Right: {
            // As radio buttons: the arrow moves the choice, and it shows at once.
            const bool up = key->key() == Qt::Key_Up || key->key() == Qt::Key_Left;
            // The arrows do not wrap around: Up or Left leads to TCP and Down or Right to COM,
            // from either button. Down on the COM button clicks it again, which leaves it checked
            // because the group is exclusive.
            VelmoButton *target = up ? tcpButton : comButton;
            // click() instead of setChecked(), so that the group reports it and a problem message
            // disappears.
            target->click();
            target->setFocus(Qt::TabFocusReason);
            return true;
        }
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // The focused choice is the one meant; the key goes on to the wizard, which
            // presses Next.
            if (!choice->isChecked())
                choice->click();
            break;
        default:
            break;
        }
    }
    return WizardPage::eventFilter(watched, event);
}

bool WelcomePage::validatePage()
{
    // Neither button is checked at the start, so this can fail until the user or loaded settings
    // make a choice.
    if (isTcpChosen() || isComChosen())
        return true;
    problemLabel->showMessage(tr("Choose how the device is connected."), MessageLabel::Problem);
    return false;
}

bool WelcomePage::isTcpChosen() const
{
    return tcpButton->isChecked();
}

bool WelcomePage::isComChosen() const
{
    return comButton->isChecked();
}

QSet<WizardButtonBar::Button> WelcomePage::buttons() const
{
    return { WizardButtonBar::Next };
}
