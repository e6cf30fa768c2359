#include "pages/nodatapage.h"

NoDataPage::NoDataPage(Wizard *wizard)
    : WizardPage(wizard)
{
    setTitle(QStringLiteral("Receive No Data"));
    addDescription(QStringLiteral(
        "There are few possible reasons that may cause receiving no raw data.\n"
        "\n"
        "COM port:\n"
        "\n"
        "\t1. Wrong connection type is selected.\n"
        "\t2. The serial port is not connected properly.\n"
        "\t3. The serial port settings are wrong.\n"
        "\n"
        "TCP Connection:\n"
        "\n"
        "\t1. Wrong connection type is selected.\n"
        "\t2. The Transaction Device you are using may not have the ability to serve as a TCP server.\n"
        "\t3. The IP address or Port you typed is wrong.\n"
        "\t4. You may choose the wrong encoding method.\n"));
}

QSet<WizardButtonBar::Button> NoDataPage::buttons() const
{
    return {WizardButtonBar::Previous, WizardButtonBar::Finish};
}
