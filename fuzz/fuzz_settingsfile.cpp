// SPDX-License-Identifier: Apache-2.0
// Reading a settings file: any bytes read without a fault; what reads gives three markers and
// writes back to a file that reads the same; the same file with a byte order mark or with CR LF
// line ends reads the same.

#include "fuzzsupport.h"

#include "model/settingsfile.h"

#include <sanitizer/lsan_interface.h>

using FuzzSupport::check;

namespace {

// Qt 5.15's JSON parser leaks the value of a key given twice in one object, whatever its caller
// does: leaks are not looked for while a file is read.
SettingsFile::Contents readFile(const QByteArray &bytes)
{
    __lsan::ScopedDisabler qtLeaksDuplicateKeys;
    return SettingsFile::read(bytes);
}

bool same(const SettingsFile::Contents &a, const SettingsFile::Contents &b)
{
    if (a.ok != b.ok || a.encoding != b.encoding || a.rule.rules != b.rule.rules
        || a.rule.markers.size() != b.rule.markers.size())
        return false;
    for (int i = 0; i < a.rule.markers.size(); ++i) {
        const TransactionMarker &x = a.rule.markers.at(i);
        const TransactionMarker &y = b.rule.markers.at(i);
        if (x.usage != y.usage || x.text != y.text
            || (!x.text.isEmpty() && x.matchType != y.matchType))
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzSupport::startApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    const SettingsFile::Contents read = readFile(bytes);
    check(read.ok || !read.error.isEmpty(), "refused without a reason");
    if (read.ok) {
        check(read.rule.markers.size() == 3, "not three markers");
        for (int usage = MarkerUsage::Start; usage <= MarkerUsage::Canceled; ++usage)
            check(read.rule.markers.at(usage).usage == usage, "markers out of order");
        const SettingsFile::Contents again =
                readFile(SettingsFile::write(QStringLiteral("Summary"), read.encoding, read.rule));
        // Names outside Latin-1 do not survive as an encoding name; none is offered.
        if (QString::fromLatin1(read.encoding).toLatin1() == read.encoding)
            check(same(read, again), "written back, read otherwise", QString::fromUtf8(bytes));
    }
    const bool marked = bytes.startsWith("\xef\xbb\xbf") || bytes.startsWith("\xff\xfe")
            || bytes.startsWith("\xfe\xff");
    if (!marked && !bytes.contains('\r')) {
        QByteArray windows = bytes;
        windows.replace("\n", "\r\n");
        check(same(read, readFile("\xef\xbb\xbf" + windows)),
              "a byte order mark and CR LF read otherwise", QString::fromUtf8(bytes));
    }
    return 0;
}
