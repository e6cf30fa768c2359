// SPDX-License-Identifier: Apache-2.0
#include "app/helpwindowmaker.h"

#include <QtGlobal>

namespace {

// Set during static initialisation by the help window's own object file, if it is linked in.
HelpWindowMaker &offered()
{
    static HelpWindowMaker maker = nullptr;
    return maker;
}

} // namespace

void offerHelpWindow(HelpWindowMaker maker)
{
    offered() = maker;
}

HelpWindow *makeHelpWindow(const QString &title, const QString &folder, const QString &fileName)
{
    if (!offered()) {
        qWarning("No help window is linked into this program");
        return nullptr;
    }
    return offered()(title, folder, fileName);
}
