// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QLabel>
#include <QString>

// A line that tells the user what is going on: plain, good news (connected) or a problem
// (refused input, a failed connection). The style sheet colours it by its Tone property
// ("", "good" or "problem").
class MessageLabel : public QLabel
{
    Q_OBJECT
    Q_PROPERTY(QString Tone READ tone NOTIFY toneChanged)
public:
    enum Kind { Plain, Good, Problem };

    explicit MessageLabel(QWidget *parent);

    void showMessage(const QString &text, Kind kind = Plain);
    void clearMessage();
    // What the line is, for a screen reader, while it shows no problem (a problem is its own
    // description).
    void setUsualDescription(const QString &description);
    QString tone() const;
    Kind kind() const { return current; }

signals:
    void toneChanged();

private:
    Kind current = Plain;
    QString usualDescription;
};
