// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "model/modelchange.h"
#include "model/modelcore.h"

#include <QObject>

// What tests may do to the model core beyond its own interface.
class ModelTestAccess
{
public:
    // The cap on the received bytes kept, small enough for a test to reach.
    static void setDataCap(ModelCore *core, qint64 bytes);
};

namespace TestSupport {

// The model core's last change record.
class ChangeLog : public QObject
{
public:
    explicit ChangeLog(ModelCore *core);
    const ModelChange &last() const { return lastChange; }
    int count() const { return changes; }

private:
    ModelChange lastChange;
    int changes = 0;
};

} // namespace TestSupport
