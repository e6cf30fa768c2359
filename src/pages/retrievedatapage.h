#pragma once

#include "wizard/wizardpage.h"

#include <QByteArray>
#include <QList>

class MessageLabel;
class QTextEdit;
class VelmoComboBox;

// Shows, live, the text that arrives from the device, decoded with the encoding chosen here.
class RetrieveDataPage : public WizardPage
{
    Q_OBJECT
public:
    explicit RetrieveDataPage(Wizard *wizard);

    QSet<WizardButtonBar::Button> buttons() const override;
    void initializePage() override;

    // The offered encoding names that the running Qt has a codec for, in their fixed order.
    static QList<QByteArray> availableEncodings();

private:
    void applyEncoding();
    void showDecodedData(const QString &text);
    void showConnectionStatus();

    VelmoComboBox *encodingCombo;
    QTextEdit *rawDataArea;
    MessageLabel *stateLabel;
    MessageLabel *bytesLabel;
    // Text arrived while another page was on show; it is laid out when this page returns.
    bool pending = true;
};
