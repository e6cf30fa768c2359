// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "wizard/wizardpage.h"

#include <QByteArray>
#include <QList>

class CaptureFile;
class MessageLabel;
class LiveTextView;
class QCheckBox;
class QPushButton;
class VelmoComboBox;

// Shows, live, the text that arrives from the device, decoded with the encoding chosen here.
class RetrieveDataPage : public WizardPage
{
    Q_OBJECT
public:
    explicit RetrieveDataPage(Wizard *wizard);

    QSet<WizardButtonBar::Button> buttons() const override;
    void initializePage() override;

    // Selects the encoding in the box, which hands it to the model (a name not offered is
    // ignored).
    void showEncoding(const QByteArray &name);

    // The offered encoding names that the running Qt has a codec for, in their fixed order.
    static QList<QByteArray> availableEncodings();

    CaptureFile *captureFile() const { return capture; }

private:
    void applyEncoding();
    void showModelEncoding();
    void showConnectionStatus();
    void keepCaptureToggled(bool on);
    void chooseCaptureFolder();
    void showCaptureState();

    void openSuggestions();

    VelmoComboBox *encodingCombo;
    // Appends what arrives and lays out text only while the page is on show.
    LiveTextView *rawDataArea;
    MessageLabel *stateLabel;
    MessageLabel *bytesLabel;
    int shownShortages = 0;
    // "Keep a capture file": every byte received also goes to a file, one per connection.
    QCheckBox *keepCapture;
    QPushButton *captureFolderButton;
    MessageLabel *captureLabel;
    CaptureFile *capture;
    bool showingSettings = false; // the box follows the model: nothing to hand back
};
