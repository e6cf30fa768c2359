#include "pages/retrievedatapage.h"

#include "model/wizardmodel.h"
#include "panels/livetextview.h"
#include "widgets/bgwidget.h"
#include "widgets/messagelabel.h"
#include "widgets/receiveddatamenu.h"
#include "widgets/velmocombobox.h"
#include "wizard/connectionstatus.h"
#include "wizard/wizard.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QTextCodec>

RetrieveDataPage::RetrieveDataPage(Wizard *wizard) : WizardPage(wizard)
{
    setTitle(QStringLiteral("Receive Raw Data"));

    auto *content = new BgWidget(this);
    auto *contentLayout = new QFormLayout(content);

    encodingCombo = new VelmoComboBox(content);
    rawDataArea = new LiveTextView(wizard->model(), LiveTextView::PlainText, content);
    rawDataArea->setReadOnly(true);
    ReceivedDataMenu::attach(rawDataArea, [model = wizard->model()] {
        return ReceivedDataMenu::Capture{ model->data(), model->bytesDiscarded() };
    });

    addDescription(QStringLiteral("Please do at least one transaction on your Transaction Device. "
                                  "The transaction data will be display in the Raw data area."));
    formLayout()->addRow(content);

    contentLayout->setContentsMargins(10, 10, 10, 10);
    contentLayout->addRow(QStringLiteral("Encoding:"), encodingCombo);
    encodingCombo->setFixedWidth(FormFieldWidth);
    if (QWidget *label = contentLayout->labelForField(encodingCombo))
        label->setMinimumWidth(FormLabelWidth);
    contentLayout->addRow(rawDataArea);
    rawDataArea->setFixedSize(740, 181);

    // Under the text: how the connection stands and how much has arrived, so a refused
    // connection or a silent device does not look like an empty page.
    stateLabel = new MessageLabel(content);
    stateLabel->setObjectName(QStringLiteral("ConnectionState"));
    bytesLabel = new MessageLabel(content);
    bytesLabel->setObjectName(QStringLiteral("BytesReceived"));
    bytesLabel->setWordWrap(false);
    bytesLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto *statusRow = new QHBoxLayout;
    statusRow->addWidget(stateLabel, 1);
    statusRow->addWidget(bytesLabel, 0);
    contentLayout->addRow(statusRow);

    const QList<QByteArray> encodings = availableEncodings();
    for (const QByteArray &name : encodings)
        encodingCombo->appendItem(QString::fromLatin1(name.constData()), QVariant(name));

    // The model decodes with the first encoding at once, whether or not the user touches the box.
    applyEncoding();

    // The area follows the model's decoded text by itself, as plain text: what the device sent
    // is shown as sent, also where it looks like mark-up.
    connect(encodingCombo, &QComboBox::currentTextChanged, this,
            [this](const QString &) { applyEncoding(); });
    connect(wizard->connectionStatus(), &ConnectionStatus::changed, this,
            &RetrieveDataPage::showConnectionStatus);
    showConnectionStatus();
}

QSet<WizardButtonBar::Button> RetrieveDataPage::buttons() const
{
    return { WizardButtonBar::Previous, WizardButtonBar::NoData, WizardButtonBar::Next };
}

QList<QByteArray> RetrieveDataPage::offeredEncodings()
{
    return { "UTF-8",       "UTF-16",      "UTF-32",      "ASCII",       "ISO-8859-1",
             "ISO-8859-2",  "ISO-8859-3",  "ISO-8859-4",  "ISO-8859-5",  "ISO-8859-7",
             "ISO-8859-9",  "ISO-8859-10", "ISO-8859-13", "ISO-8859-14", "ISO-8859-15",
             "ISO-8859-16", "KOI8-R",      "KOI8-U",      "KOI8-RU",     "EUC-JP",
             "SHIFT-JIS",   "EUC-CN",      "GBK",         "BIG5",        "BIG5-HKSCS",
             "EUC-KR" };
}

QList<QByteArray> RetrieveDataPage::availableEncodings()
{
    QList<QByteArray> names = offeredEncodings();
    for (auto it = names.begin(); it != names.end();) {
        if (QTextCodec::codecForName(*it))
            ++it;
        else
            it = names.erase(it);
    }
    return names;
}

void RetrieveDataPage::initializePage()
{
    rawDataArea->catchUp();
}

void RetrieveDataPage::showConnectionStatus()
{
    const ConnectionStatus *status = wizard->connectionStatus();
    MessageLabel::Kind kind = MessageLabel::Plain;
    if (status->isProblem())
        kind = MessageLabel::Problem;
    else if (status->state() == ConnectionStatus::Connected)
        kind = MessageLabel::Good;
    stateLabel->showMessage(status->stateText(), kind);
    bytesLabel->showMessage(status->state() == ConnectionStatus::NoDevice ? QString()
                                                                          : status->bytesText());
}

void RetrieveDataPage::applyEncoding()
{
    wizard->model()->setEncoding(encodingCombo->currentData(Qt::UserRole).toByteArray());
}
