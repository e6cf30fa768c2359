// SPDX-License-Identifier: Apache-2.0
#include "support/modeltesting.h"

void ModelTestAccess::setDataCap(ModelCore *core, qint64 bytes)
{
    // Anything below 16, zero and negatives included, becomes 16.
    core->dataCap = qMax<qint64>(bytes, 16);
}

namespace TestSupport {

ChangeLog::ChangeLog(ModelCore *core)
{
    // With the log as context object, the connection ends when the log is destroyed.
    connect(core, &ModelCore::changed, this, [this](const ModelChange &change) {
        lastChange = change;
        ++changes;
    });
}

} // namespace TestSupport
