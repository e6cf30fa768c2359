// SPDX-License-Identifier: Apache-2.0
#include "pages/wizardsettings.h"

#include "model/inputfile.h"
#include "model/settingsfile.h"
#include "wizard/wizardmodel.h"
#include "pages/datadefinitionpage.h"
#include "pages/retrievedatapage.h"
#include "widgets/plaintext.h"
#include "wizard/wizard.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>

namespace {

WizardSettings::OpenFileNameChooser &chooser()
{
    static WizardSettings::OpenFileNameChooser instance;
    return instance;
}

QString tr(const char *text)
{
    return QCoreApplication::translate("WizardSettings", text);
}

} // namespace

void WizardSettings::apply(Wizard *wizard, const QByteArray &encoding, const FilterRule &rule)
{
    if (!encoding.isEmpty()) {
        if (auto *page = qobject_cast<RetrieveDataPage *>(wizard->page(WizardFlow::RetrieveData)))
            page->showEncoding(encoding);
        else
            wizard->model()->setEncoding(encoding); // the page takes it up when it is built
    }
    // The table announces what it shows, and the model takes that; a table not built yet
    // starts from the model's rule set.
    if (auto *page = qobject_cast<DataDefinitionPage *>(wizard->page(WizardFlow::DataDefinition)))
        page->showFilterRule(rule);
    else
        wizard->model()->setFilterRule(rule);
}

bool WizardSettings::load(Wizard *wizard, QWidget *parent)
{
    const QString fileName = chooser()
            ? chooser()(parent)
            : QFileDialog::getOpenFileName(parent, tr("Load Settings"), QString(),
                                           tr("Text files (*.txt);;All files (*)"));
    if (fileName.isEmpty())
        return false;
    // Never a pipe, a device or a file of any size: loading must not stall the window.
    const InputFile file = InputFile::read(fileName, InputFile::SettingsLimit);
    QString problem;
    SettingsFile::Contents contents;
    if (!file.ok) {
        problem = file.error;
    } else {
        contents = SettingsFile::read(file.bytes);
        if (!contents.ok)
            problem = contents.error;
        else if (!RetrieveDataPage::availableEncodings().contains(contents.encoding))
            problem = tr("The encoding %1 is not offered here.")
                              .arg(QString::fromLatin1(contents.encoding));
    }
    if (!problem.isEmpty()) {
        showPlainMessage(parent, QMessageBox::Warning, tr("Load Settings"),
                         tr("The settings could not be loaded from %1: %2")
                                 .arg(QDir::toNativeSeparators(fileName), problem));
        return false;
    }
    apply(wizard, contents.encoding, contents.rule);
    return true;
}

void WizardSettings::setOpenFileNameChooser(const OpenFileNameChooser &c)
{
    chooser() = c;
}
