// SPDX-License-Identifier: Apache-2.0
#include "pages/retrievedatapage.h"

#include "model/encodings.h"
#include "pages/connectionstateline.h"
#include "pages/suggestsettingsdialog.h"
#include "panels/livetextview.h"
#include "widgets/bgwidget.h"
#include "widgets/capturefile.h"
#include "widgets/messagelabel.h"
#include "widgets/receiveddatamenu.h"
#include "widgets/velmobutton.h"
#include "widgets/velmocombobox.h"
#include "wizard/connectionstatus.h"
#include "wizard/wizard.h"
#include "wizard/wizardmodel.h"

#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QTextCodec>

// Lets the user watch received data as decoded text, pick the encoding, and optionally keep the
// bytes in a file. The constructor does the wiring: a choice in the encoding box goes to the
// model, which decodes, and the text view follows the model. When settings change the model from
// elsewhere, the box follows instead, with showingSettings keeping that step from going back to
// the model. Raw bytes reach the capture file straight from the wizard, beside the model, and the
// labels are redrawn from the connection status, the model and the capture.
RetrieveDataPage::RetrieveDataPage(Wizard *wizard) : WizardPage(wizard)
{
    setTitle(tr("Receive Raw Data"));

    auto *content = new BgWidget(this);
    auto *contentLayout = new QFormLayout(content);

    encodingCombo = new VelmoComboBox(content);
    rawDataArea = new LiveTextView(wizard->model()->core(), LiveTextView::PlainText, content);
    rawDataArea->setReadOnly(true);
    rawDataArea->setAccessibleName(tr("Raw data"));
    rawDataArea->setAccessibleDescription(tr("The text received from the device, as decoded"));
    // The bytes, the discarded count and the arrival times file are read from the model when this
    // function is called, not when it is attached, and they are handed over together.
    ReceivedDataMenu::attach(rawDataArea, [model = wizard->model()] {
        return ReceivedDataMenu::Capture{ model->data(), model->bytesDiscarded(),
                                          model->arrivalTimesFile() };
    });

    addDescription(tr("Please do at least one transaction on your Transaction Device. "
                      "The transaction data will be display in the Raw data area."));
    formLayout()->addRow(content);

    contentLayout->setContentsMargins(10, 10, 10, 10);
    contentLayout->addRow(tr("Encoding:"), encodingCombo);
    encodingCombo->setFixedWidth(FormFieldWidth);
    encodingCombo->setAccessibleDescription(
            tr("How the received bytes are decoded; the raw data follow the choice at once"));
    if (QWidget *label = contentLayout->labelForField(encodingCombo))
        label->setMinimumWidth(FormLabelWidth);
    contentLayout->addRow(rawDataArea);
    rawDataArea->setFixedSize(740, 181);

    // Under the text: how the connection stands and how much has arrived, so a refused
    // connection or a silent device does not look like an empty page.
    stateLabel = new MessageLabel(content);
    stateLabel->setObjectName(QStringLiteral("ConnectionState"));
    // A screen reader user reaches the state with Tab and hears it change.
    stateLabel->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // Must follow the interaction flags: setting those makes the label choose a focus policy
    // itself, for these flags by click alone, and Tab would then pass it by.
    stateLabel->setFocusPolicy(Qt::StrongFocus);
    stateLabel->setUsualDescription(tr("The state of the connection to the device"));
    bytesLabel = new MessageLabel(content);
    bytesLabel->setObjectName(QStringLiteral("BytesReceived"));
    bytesLabel->setWordWrap(false);
    bytesLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // What the bytes suggest, beside what has arrived, also by keys (Alt+S).
    auto *suggest = new VelmoButton(tr("&Suggest settings…"), content);
    suggest->setObjectName(QStringLiteral("SuggestSettings"));
    suggest->setToolTip(tr("Propose the encoding, markers and rules from the bytes received"));
    suggest->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(suggest, &QPushButton::clicked, this, &RetrieveDataPage::openSuggestions);
    auto *statusRow = new QHBoxLayout;
    statusRow->addWidget(stateLabel, 1);
    statusRow->addWidget(bytesLabel, 0);
    statusRow->addWidget(suggest, 0);
    contentLayout->addRow(statusRow);

    // A running capture on disk survives a crash at the counter; off unless asked for.
    capture = new CaptureFile(this);
    keepCapture = new QCheckBox(tr("Keep a capture file"), content);
    keepCapture->setObjectName(QStringLiteral("KeepCapture"));
    keepCapture->setChecked(false);
    captureFolderButton = new VelmoButton(tr("Fold&er…"), content);
    captureFolderButton->setObjectName(QStringLiteral("CaptureFolder"));
    captureFolderButton->setToolTip(tr("Choose the folder for capture files"));
    auto *captureRow = new QHBoxLayout;
    captureRow->addWidget(keepCapture, 0);
    captureRow->addStretch(1);
    captureRow->addWidget(captureFolderButton, 0);
    contentLayout->addRow(captureRow);
    captureLabel = new MessageLabel(content);
    captureLabel->setObjectName(QStringLiteral("CaptureState"));
    contentLayout->addRow(captureLabel);
    connect(keepCapture, &QCheckBox::toggled, this, &RetrieveDataPage::keepCaptureToggled);
    connect(captureFolderButton, &QPushButton::clicked, this,
            &RetrieveDataPage::chooseCaptureFolder);
    connect(capture, &CaptureFile::stateChanged, this, &RetrieveDataPage::showCaptureState);
    connect(wizard, &Wizard::dataRead, this, [this](const QByteArray &bytes) {
        if (keepCapture->isChecked())
            capture->append(bytes);
    });
    // Going back to a connection page releases the device: that capture is complete.
    connect(wizard->connectionStatus(), &ConnectionStatus::changed, this, [this] {
        // Other states leave the capture as it is, so a status change during a connection does not
        // end the file. The member is written this->wizard because the constructor's parameter of
        // the same name hides it and is not captured here.
        if (this->wizard->connectionStatus()->state() == ConnectionStatus::NoDevice)
            capture->stop();
    });
    // A new connection starts its file empty and dataRead fills it; keepCaptureToggled(), which
    // can come in the middle of a connection, passes the model's data instead.
    connect(wizard, &Wizard::deviceAttached, this, [this] {
        if (keepCapture->isChecked())
            capture->start(QByteArray());
    });
    // No state change has been announced yet, so the label gets its first text here.
    showCaptureState();

    const QList<QByteArray> encodings = availableEncodings();
    // The name is stored as item data too, in the type the model uses, because the lookups by
    // findData() and applyEncoding() work with that data and not with the shown text.
    for (const QByteArray &name : encodings)
        encodingCombo->appendItem(QString::fromLatin1(name.constData()), QVariant(name));

    // The model decodes with the first encoding at once, whether or not the user touches the
    // box; an encoding put into the model before the page was built (loaded settings) stays.
    const int chosen = encodingCombo->findData(QVariant(wizard->model()->encoding()));
    // Index 0 needs no move, and -1 means the model's encoding is not offered. In both cases the
    // box stays on its first entry, which applyEncoding() then hands to the model.
    if (chosen > 0)
        encodingCombo->setCurrentIndex(chosen);
    // Called directly because the box's change signal is not connected until below, so the move
    // above has told the model nothing.
    applyEncoding();

    // The area follows the model's decoded text by itself, as plain text: what the device sent
    // is shown as sent, also where it looks like mark-up.
    connect(encodingCombo, &QComboBox::currentTextChanged, this, [this](const QString &) {
        if (!showingSettings)
            applyEncoding();
    });
    // Settings put into the model as a whole (loaded, proposed) show in the box; the model
    // has decoded with them already.
    connect(wizard->model(), &WizardModel::changed, this, [this](const ModelChange &change) {
        // Changes with another cause do not concern the box, which keeps the user's choice.
        if (change.cause == ModelChange::Cause::Settings)
            showModelEncoding();
    });
    connect(wizard->connectionStatus(), &ConnectionStatus::changed, this,
            &RetrieveDataPage::showConnectionStatus);
    // Memory that runs out empties the views: that is said here, where the bytes are counted.
    connect(wizard->model(), &WizardModel::changed, this, [this] {
        // Comparing with the count last shown keeps the labels from being rewritten at every
        // change of the model. A count that goes back to 0 differs as well, so the normal byte
        // text returns.
        if (this->wizard->model()->memoryShortages() != shownShortages)
            showConnectionStatus();
    });
    // Fills both labels for the state the connection is in already, before a signal comes.
    showConnectionStatus();
}

QSet<WizardButtonBar::Button> RetrieveDataPage::buttons() const
{
    return { WizardButtonBar::Previous, WizardButtonBar::NoData, WizardButtonBar::Next };
}

QList<QByteArray> RetrieveDataPage::availableEncodings()
{
    // The leading :: calls the free function of the same name; without it this method would call
    // itself without end.
    return ::availableEncodings();
}

void RetrieveDataPage::showEncoding(const QByteArray &name)
{
    const int index = encodingCombo->findData(QVariant(name));
    if (index < 0)
        return;
    // Setting the index the box already has emits no signal, so the name is handed over directly.
    // With the box at 2, asking for entry 2 takes this way, and asking for entry 4 goes through
    // the signal.
    if (index == encodingCombo->currentIndex())
        applyEncoding();
    else
        encodingCombo->setCurrentIndex(index); // applied by the box's own change signal
}

void RetrieveDataPage::showModelEncoding()
{
    const int index = encodingCombo->findData(QVariant(wizard->model()->encoding()));
    // An encoding the box does not offer leaves the shown choice as it was.
    if (index < 0 || index == encodingCombo->currentIndex())
        return;
    // The change signal is delivered inside setCurrentIndex(), so the flag needs to stand just
    // around that call. Without it the model would be told to set the encoding it has just decoded
    // with.
    showingSettings = true;
    encodingCombo->setCurrentIndex(index);
    showingSettings = false;
}

void RetrieveDataPage::openSuggestions()
{
    SuggestSettingsDialog::open(wizard, this);
}

void RetrieveDataPage::initializePage()
{
    // The view does not lay out text while hidden, so what came in meanwhile is brought up to date
    // on arrival.
    rawDataArea->catchUp();
}

void RetrieveDataPage::showConnectionStatus()
{
    const ConnectionStatus *status = wizard->connectionStatus();
    MessageLabel::Kind kind = MessageLabel::Plain;
    // A problem goes before Connected: a connection that stands but has a problem is not shown as
    // good.
    if (status->isProblem())
        kind = MessageLabel::Problem;
    else if (status->state() == ConnectionStatus::Connected)
        kind = MessageLabel::Good;
    stateLabel->showMessage(status->stateText(), kind);
    const WizardModel *model = wizard->model();
    // Noted before the early return below; otherwise the count would still differ at the next
    // model change and the labels would be redrawn again and again.
    shownShortages = model->memoryShortages();
    if (shownShortages > 0) {
        bytesLabel->showMessage(
                ConnectionStateLine::memoryText(shownShortages, model->bytesDroppedForMemory()),
                MessageLabel::Problem);
        return;
    }
    // Without a device the label is emptied, so no count from an earlier connection stays on show.
    bytesLabel->showMessage(status->state() == ConnectionStatus::NoDevice ? QString()
                                                                          : status->bytesText());
}

void RetrieveDataPage::applyEncoding()
{
    wizard->model()->setEncoding(encodingCombo->currentData(Qt::UserRole).toByteArray());
}

void RetrieveDataPage::keepCaptureToggled(bool on)
{
    if (!on) {
        // The label is redrawn here as well, because its text depends on the check box and not on
        // the capture's state alone.
        capture->stop();
        showCaptureState();
        return;
    }
    // Switched on during a connection: the file starts with what has arrived so far.
    if (wizard->attachedDevice())
        capture->start(wizard->model()->data());
    else
        showCaptureState();
}

void RetrieveDataPage::chooseCaptureFolder()
{
    const QString folder = QFileDialog::getExistingDirectory(
            window(), tr("Folder for Capture Files"), capture->folder());
    // The dialog returns an empty name when it is cancelled; the old folder and a running capture
    // then stay untouched.
    if (folder.isEmpty())
        return;
    capture->setFolder(folder);
    // During a connection a capture is started for the new folder with the data the model holds
    // now, rather than with the next bytes to arrive. Otherwise just the folder named in the label
    // changes.
    if (keepCapture->isChecked() && wizard->attachedDevice())
        capture->start(wizard->model()->data());
    else
        showCaptureState();
}

void RetrieveDataPage::showCaptureState()
{
    const QString shownPath = QDir::toNativeSeparators(capture->filePath());
    // The order of the cases matters, as several can hold at once: an error comes before
    // everything, and lost bytes before the plain message. For example, after the box is switched
    // off with 1200 bytes lost and no error, nothing is being written and the box is unchecked, so
    // the kept file is reported together with its 1200 missing bytes.
    if (!capture->errorText().isEmpty()) {
        // Both values go into one arg() call, which fills the markers in a single pass, so a path
        // that itself contains "%2" is shown unchanged.
        captureLabel->showMessage(
                tr("The capture file %1 cannot be written: %2. Receiving goes on.")
                        .arg(shownPath, capture->errorText()),
                MessageLabel::Problem);
    } else if (capture->isWriting() && capture->bytesLost() > 0) {
        captureLabel->showMessage(tr("Capturing to %1, but the disk is not keeping up: %2 bytes "
                                     "received are not in the file. Receiving goes on.")
                                          .arg(shownPath, QLocale().toString(capture->bytesLost())),
                                  MessageLabel::Problem);
    } else if (capture->isWriting()) {
        captureLabel->showMessage(tr("Capturing to %1").arg(shownPath), MessageLabel::Good);
    } else if (keepCapture->isChecked()) {
        // The box is on but nothing is being written, as before a device is attached. This comes
        // before the kept-file cases, so an earlier file is not mentioned while a new one is
        // awaited.
        captureLabel->showMessage(tr("A new capture file starts in %1 with each connection.")
                                          .arg(QDir::toNativeSeparators(capture->folder())));
    } else if (!capture->filePath().isEmpty() && capture->bytesLost() > 0) {
        captureLabel->showMessage(tr("Capture kept in %1; %2 bytes received while the disk was "
                                     "behind are not in it.")
                                          .arg(shownPath, QLocale().toString(capture->bytesLost())),
                                  MessageLabel::Problem);
    } else if (!capture->filePath().isEmpty()) {
        captureLabel->showMessage(tr("Capture kept in %1").arg(shownPath));
    } else {
        captureLabel->showMessage(
                tr("Capture files go to %1").arg(QDir::toNativeSeparators(capture->folder())));
    }
}
