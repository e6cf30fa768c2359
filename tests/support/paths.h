#pragma once

// Where the tests find the source tree and the programs they run. The build passes these in,
// so a test program started by hand finds them as well as under ctest.

#include <QDir>
#include <QString>

namespace TestSupport {

// A path inside the source tree, such as "samples" or "help/en/tarnwick.html".
inline QString sourcePath(const QString &relative)
{
    return QDir(QStringLiteral(TARNWICK_SOURCE_DIR)).filePath(relative);
}

inline QString sampleDeviceProgram()
{
    return QStringLiteral(TARNWICK_DEVICE_PROGRAM);
}

inline QString imageGeneratorProgram()
{
    return QStringLiteral(TARNWICK_IMAGEGEN_PROGRAM);
}

} // namespace TestSupport
