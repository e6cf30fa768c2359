// SPDX-License-Identifier: Apache-2.0
#include "pages/wizardsettings.h"

#include "model/encodings.h"
#include "model/inputfile.h"
#include "model/settingsfile.h"
#include "pages/closequestion.h"
#include "pages/recentsettingsfiles.h"
#include "model/settingssummary.h"
#include "widgets/savetofile.h"
#include "widgets/plaintext.h"
#include "wizard/wizard.h"
#include "wizard/wizardmodel.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>

namespace {

// Moves whole sets of settings between files, the model and the user. Loading runs from the chosen
// file name through loadFile, which reads and checks the content, to apply, which fills gaps from
// the current settings and hands the model one complete value. Saving writes a readable summary
// together with the settings, and both directions update the recent files and the saved mark.
// openConnection then walks the wizard's pages with the connection the model holds. The function
// kept here replaces the file dialog when it is set; it is static and shared by every wizard in
// the process.
WizardSettings::OpenFileNameChooser &chooser()
{
    static WizardSettings::OpenFileNameChooser instance;
    return instance;
}

// WizardSettings is not a QObject and has no tr() of its own; this one looks texts up under its
// name.
QString tr(const char *text)
{
    return QCoreApplication::translate("WizardSettings", text);
}

} // namespace

void WizardSettings::apply(Wizard *wizard, const QByteArray &encoding, const FilterRule &rule)
{
    // Starts from a copy of the current settings, so whatever is not replaced below, the
    // connection included, is carried over.
    Settings settings = wizard->model()->settings();
    if (!encoding.isEmpty())
        settings.encoding = encoding;
    settings.rule = rule;
    apply(wizard, settings);
}

void WizardSettings::apply(Wizard *wizard, const Settings &settings)
{
    // Works on a copy, because the gaps are filled in before the model sees the value. For
    // example, a file naming a TCP connection brings it in while no device is attached, but with a
    // device attached only its encoding and rule take effect.
    Settings applied = settings;
    const ConnectionSettings &current = wizard->model()->settings().connection;
    // The summary names the connection that was confirmed, not one read from a file.
    if (applied.connection.kind == ConnectionSettings::None || wizard->attachedDevice())
        applied.connection = current;
    if (applied.encoding.isEmpty())
        applied.encoding = wizard->model()->encoding();
    wizard->model()->setSettings(applied);
}

bool WizardSettings::loadFile(Wizard *wizard, const QString &fileName, QString *problem,
                              QString *note)
{
    // Never a pipe, a device or a file of any size: loading must not stall the window.
    const InputFile file = InputFile::read(fileName, InputFile::SettingsLimit);
    // Each check returns before apply, so a file that fails leaves the settings, the recent files
    // and the saved mark unchanged. The caller must pass a valid `problem`; `note` may be null.
    if (!file.ok) {
        *problem = file.error;
        return false;
    }
    const SettingsFile::Contents contents = SettingsFile::read(file.bytes);
    if (!contents.ok) {
        *problem = contents.error;
        return false;
    }
    // A file can be read without error and still name an encoding that is not in the list offered
    // here.
    if (!availableEncodings().contains(contents.encoding)) {
        *problem = tr("The encoding %1 is not offered here.")
                           .arg(QString::fromLatin1(contents.encoding));
        return false;
    }
    // An unreadable connection does not fail the load. The note is overwritten even when there is
    // nothing to tell, so no earlier text remains in it.
    if (note) {
        *note = contents.connectionProblem.isEmpty()
                ? QString()
                : tr("The settings were loaded, but not the connection: %1.")
                          .arg(contents.connectionProblem);
    }
    apply(wizard, contents.settings());
    RecentSettingsFiles::add(fileName);
    CloseQuestion::of(wizard)->markSaved();
    return true;
}

void WizardSettings::tellLoadProblem(QWidget *parent, const QString &fileName,
                                     const QString &problem)
{
    // Both values go into one arg() call, which fills the places in a single pass: a file name
    // that contains %2 is shown as it is.
    showPlainMessage(parent, QMessageBox::Warning, tr("Load Settings"),
                     tr("The settings could not be loaded from %1: %2")
                             .arg(QDir::toNativeSeparators(fileName), problem));
}

void WizardSettings::tellLoadNote(QWidget *parent, const QString &note)
{
    // Callers can pass the note of any successful load, since an empty one opens no box.
    if (!note.isEmpty())
        showPlainMessage(parent, QMessageBox::Information, tr("Load Settings"), note);
}

bool WizardSettings::load(Wizard *wizard, QWidget *parent)
{
    const QString fileName = chooser()
            ? chooser()(parent)
            : QFileDialog::getOpenFileName(parent, tr("Load Settings"), QString(),
                                           tr("Text files (*.txt);;All files (*)"));
    // An empty name means the user cancelled: false without a message, whereas a failed load also
    // returns false but tells why.
    if (fileName.isEmpty())
        return false;
    QString problem;
    QString note;
    if (!loadFile(wizard, fileName, &problem, &note)) {
        tellLoadProblem(parent, fileName, problem);
        return false;
    }
    tellLoadNote(parent, note);
    return true;
}

bool WizardSettings::save(Wizard *wizard, QWidget *parent)
{
    const Settings &settings = wizard->model()->settings();
    const QString summary =
            settingsSummary(connectionSummary(wizard), settings.encoding, settings.rule);
    const QString written = saveToFile(
            parent, tr("Save Settings"), QStringLiteral("tarnwick-settings.txt"),
            tr("Text files (*.txt);;All files (*)"), SettingsFile::write(summary, settings));
    // No name means nothing was written, so the file is not listed and the settings are not marked
    // as saved.
    if (written.isEmpty())
        return false;
    RecentSettingsFiles::add(written);
    CloseQuestion::of(wizard)->markSaved();
    return true;
}

QString WizardSettings::connectionSummary(const Wizard *wizard)
{
    // The connection last opened is the one whose device was confirmed.
    return wizard->model()->settings().connection.summary();
}

bool WizardSettings::openConnection(Wizard *wizard)
{
    if (wizard->model()->settings().connection.kind == ConnectionSettings::None)
        return false;
    WizardFlow *flow = wizard->pageFlow();
    // The welcome page has taken up the choice and the connection page fills itself from the
    // settings: Next twice, as the user would press it.
    if (wizard->currentPage() == wizard->page(WizardFlow::Welcome))
        flow->forward();
    // The page is looked up again, because the step above may have moved on from the welcome page.
    // A call made while a connection page is already open starts here.
    const bool onConnectionPage = wizard->currentPage() == wizard->page(WizardFlow::TcpInfo)
            || wizard->currentPage() == wizard->page(WizardFlow::SerialInfo);
    if (onConnectionPage && wizard->currentPage())
        flow->forward();
    // Success is judged by the page reached, not by the steps taken. The first test matters
    // because a null current page would equal a retrieve data page that is null too.
    return wizard->currentPage() && wizard->currentPage() == wizard->page(WizardFlow::RetrieveData);
}

void WizardSettings::setOpenFileNameChooser(const OpenFileNameChooser &c)
{
    // Stays in force for all later loads until another function, or an empty one, is set.
    chooser() = c;
}
