// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QByteArray>
#include <QObject>

class QWidget;
class Wizard;

// What closing the window would lose: markers and rules typed since they were last saved or
// loaded, or a capture file being written. The window asks before it goes.
class CloseQuestion : public QObject
{
    Q_OBJECT
public:
    // The one of this wizard, made on first use.
    static CloseQuestion *of(Wizard *wizard);

    // The settings in the wizard now are the ones in a file (just saved or loaded).
    void markSaved();
    bool hasUnsavedSettings() const;
    bool isCapturing() const;

    // Asks "Save settings / Close without saving / Cancel" when something would be lost; true
    // when the window may close (nothing to lose, saved, or closed without saving).
    static bool mayClose(Wizard *wizard, QWidget *window);

private:
    explicit CloseQuestion(Wizard *wizard);
    QByteArray currentSettings() const;

    Wizard *wizard;
    QByteArray saved;
};
