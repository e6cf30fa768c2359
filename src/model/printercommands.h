// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>

#include <functional>

// One printer command found in the received bytes, or a single control byte that is not part
// of one. Offsets count bytes of the stream.
struct PrinterCommand
{
    enum Kind {
        Setting, // changes how text prints; its bytes are the same wherever it is used
        Init, // initialises the printer
        Cut, // cuts the paper
        CodePage, // switches the character set or code table
        Payload, // carries data that may differ per receipt (images, bar codes, 2D codes)
        Control, // one control byte of its own
        Unknown // an ESC, GS or FS sequence that is not in the command set
    };

    qint64 offset = 0;
    int length = 0;
    // The variable data inside the command (image bits, bar code digits), relative to offset;
    // length 0 when the command has none.
    int payloadOffset = 0;
    int payloadLength = 0;
    Kind kind = Unknown;
    // Index into the command table (see PrinterCommands::syntax), -1 for an unknown sequence.
    int id = -1;
    // False when the stream ends inside the command.
    bool complete = true;
};

Q_DECLARE_TYPEINFO(PrinterCommand, Q_PRIMITIVE_TYPE);

// Recognises the commands of ESC/POS and of Star Line mode in a stream of bytes, independently
// of the text encoding: every ESC, GS and FS sequence with its argument bytes, length-prefixed
// and NUL-terminated data, and the control bytes between the text. Pure functions of the bytes.
class PrinterCommands
{
public:
    enum Dialect { EscPos, StarLine };
    // Where a command moves the print position: to a new line (page-mode positions, form
    // feeds) or to a new column (tabs, horizontal positions); text after it prints there.
    enum Layout { NoLayout, NewLine, NewColumn };

    // Every command and lone control byte of the stream (line feeds and carriage returns
    // included), in order, without overlaps. Text bytes are what lies between them.
    static QVector<PrinterCommand> scan(const QByteArray &bytes, Dialect dialect);
    // The same commands handed to `visit` one at a time, in order, without a vector of them
    // all: what a summary of a large capture needs. The scan stops where `visit` returns false.
    static void scan(const QByteArray &bytes, Dialect dialect,
                     const std::function<bool(const PrinterCommand &)> &visit);

    // The command set the stream is written in: Star Line mode when its ESC GS and ESC RS
    // sequences outnumber the ESC/POS GS and FS commands.
    static Dialect detectDialect(const QByteArray &bytes);

    // The command's form as a command reference writes it, for example "ESC ! n", and what it
    // does, for example "print mode" (translated). Unknown sequences name their bytes.
    static QString syntax(const PrinterCommand &command, const QByteArray &bytes);
    static QString meaning(const PrinterCommand &command);
    // "ESC ! n — print mode".
    static QString describe(const PrinterCommand &command, const QByteArray &bytes);
    static Layout layout(const PrinterCommand &command);
};
