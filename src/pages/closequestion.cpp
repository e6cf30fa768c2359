// SPDX-License-Identifier: Apache-2.0
#include "pages/closequestion.h"

#include "model/settingsfile.h"
#include "pages/retrievedatapage.h"
#include "pages/wizardsettings.h"
#include "widgets/capturefile.h"
#include "wizard/wizard.h"
#include "wizard/wizardmodel.h"

#include <QMessageBox>
#include <QPushButton>

namespace {

bool hasContent(const FilterRule &rule)
{
    if (!rule.rules.isEmpty())
        return true;
    for (const TransactionMarker &marker : rule.markers) {
        if (!marker.text.isEmpty())
            return true;
    }
    return false;
}

} // namespace

CloseQuestion::CloseQuestion(Wizard *wizard) : QObject(wizard), wizard(wizard)
{
    setObjectName(QStringLiteral("CloseQuestion"));
}

CloseQuestion *CloseQuestion::of(Wizard *wizard)
{
    auto *question = wizard->findChild<CloseQuestion *>(QStringLiteral("CloseQuestion"),
                                                        Qt::FindDirectChildrenOnly);
    return question ? question : new CloseQuestion(wizard);
}

QByteArray CloseQuestion::currentSettings() const
{
    // The settings file's exact form: equal bytes, equal settings.
    return SettingsFile::write(QString(), wizard->model()->encoding(),
                               wizard->model()->filterRule());
}

void CloseQuestion::markSaved()
{
    saved = currentSettings();
}

bool CloseQuestion::hasUnsavedSettings() const
{
    return hasContent(wizard->model()->filterRule()) && currentSettings() != saved;
}

bool CloseQuestion::isCapturing() const
{
    const auto *page = qobject_cast<RetrieveDataPage *>(wizard->page(WizardFlow::RetrieveData));
    return page && page->captureFile()->isWriting();
}

bool CloseQuestion::mayClose(Wizard *wizard, QWidget *window)
{
    CloseQuestion *question = of(wizard);
    const bool unsaved = question->hasUnsavedSettings();
    const bool capturing = question->isCapturing();
    if (!unsaved && !capturing)
        return true;

    QMessageBox box(QMessageBox::Question, tr("Close Tarnwick"), QString(), QMessageBox::NoButton,
                    window);
    box.setObjectName(QStringLiteral("CloseQuestionBox"));
    if (unsaved && capturing)
        box.setText(tr("The markers and rules are not saved, and a capture file is being "
                       "written. Closing loses the settings and ends the capture."));
    else if (unsaved)
        box.setText(tr("The markers and rules are not saved. Closing loses them."));
    else
        box.setText(tr("A capture file is being written. Closing ends the capture."));
    QPushButton *save = box.addButton(tr("&Save settings"), QMessageBox::AcceptRole);
    QPushButton *discard = box.addButton(tr("Close &without saving"), QMessageBox::DestructiveRole);
    QPushButton *cancel = box.addButton(tr("Cancel"), QMessageBox::RejectRole);
    save->setObjectName(QStringLiteral("SaveAndClose"));
    discard->setObjectName(QStringLiteral("CloseWithoutSaving"));
    cancel->setObjectName(QStringLiteral("CancelClose"));
    box.setDefaultButton(save);
    box.setEscapeButton(cancel);
    box.exec();
    if (box.clickedButton() == discard)
        return true;
    if (box.clickedButton() == save)
        return WizardSettings::save(wizard, window); // a cancelled or failed save keeps the window
    return false;
}
