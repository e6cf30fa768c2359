// SPDX-License-Identifier: Apache-2.0
// Printer command recognition on arbitrary bytes, in both command sets: the commands come in
// order, inside the stream and without overlaps, every control byte belongs to one, only the
// last may be cut short by the end of the stream, and a stream cut anywhere gives the same
// complete commands before the cut as the whole stream.

#include "fuzzsupport.h"

#include "model/printercommands.h"

using FuzzSupport::check;

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzSupport::startApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    for (const auto dialect : { PrinterCommands::EscPos, PrinterCommands::StarLine }) {
        const QVector<PrinterCommand> found = PrinterCommands::scan(bytes, dialect);
        qint64 end = 0;
        for (int i = 0; i < found.size(); ++i) {
            const PrinterCommand &c = found.at(i);
            check(c.offset >= end, "commands overlap");
            check(c.length >= 1, "empty command");
            check(c.offset + c.length <= bytes.size(), "command beyond the stream");
            check(c.payloadOffset >= 0 && c.payloadLength >= 0
                          && c.payloadOffset + c.payloadLength <= c.length,
                  "payload outside its command");
            check(c.complete || i == found.size() - 1, "an incomplete command before the last");
            for (qint64 at = end; at < c.offset; ++at) {
                const uchar byte = uchar(bytes.at(int(at)));
                check(byte >= 32 && byte != 127, "control byte outside every command");
            }
            check(!PrinterCommands::describe(c, bytes).isEmpty(), "command without a name");
            end = c.offset + c.length;
        }
        for (qint64 at = end; at < bytes.size(); ++at) {
            const uchar byte = uchar(bytes.at(int(at)));
            check(byte >= 32 && byte != 127, "control byte after the last command");
        }

        const int cut = bytes.isEmpty() ? 0 : int(data[0]) * bytes.size() / 256;
        const QVector<PrinterCommand> prefix = PrinterCommands::scan(bytes.left(cut), dialect);
        for (int i = 0; i < prefix.size() && prefix.at(i).complete; ++i) {
            check(i < found.size(), "a cut stream has more commands");
            check(prefix.at(i).offset == found.at(i).offset
                          && prefix.at(i).length == found.at(i).length
                          && prefix.at(i).id == found.at(i).id,
                  "a cut stream reads a complete command differently");
        }
    }
    PrinterCommands::detectDialect(bytes);
    return 0;
}
