// SPDX-License-Identifier: Apache-2.0
#pragma once

// Where the tests find the source tree and the programs they run. The build compiles these
// in, so a test program started by hand finds them as well as under ctest.

#include <QByteArray>
#include <QString>

class QTemporaryDir;

namespace TestSupport {

// A path inside the source tree, such as "samples" or "help/enu/tarnwick.html".
QString sourcePath(const QString &relative);

// A file the build writes from a template, such as "tarnwick.rc" or "app/version.h".
QString generatedPath(const QString &relative);

QString sampleDeviceProgram();
QString checkProgram();
QString imageGeneratorProgram();

// The whole content of a file; empty when it cannot be read.
QByteArray readAllOf(const QString &path);

// The bytes of samples/NAME; empty when it cannot be read.
QByteArray readSample(const QString &name);

// Writes a file of `dir`: its path, or empty when it could not be written whole.
QString writeFile(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes);

// A sample of samples/ repeated to at least `size` bytes, as a long capture of that device.
QByteArray repeatedSample(const QString &name, int size);

} // namespace TestSupport
