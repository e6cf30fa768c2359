// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QByteArray>
#include <QPair>
#include <QString>
#include <QTextCodec>
#include <QVector>

#include <memory>
#include <vector>

// Turns a byte stream into text arrival by arrival, as decoding the whole stream at once would:
// the codec's state, the bytes of a character still on its way and a high surrogate still
// waiting for its pair are carried from one arrival to the next; control bytes come out as
// themselves in every encoding that keeps ASCII. It also keeps a sparse map from received bytes to
// characters, so that the oldest bytes can be dropped at a character the text knows.
class StreamDecoder
{
public:
    StreamDecoder();
    ~StreamDecoder();
    StreamDecoder(const StreamDecoder &) = delete;
    StreamDecoder &operator=(const StreamDecoder &) = delete;

    // At most this many bytes of a character still on its way are held back.
    static constexpr int MaxHeldBytes = 8;

    // Starts afresh with the named codec; an empty or unknown name decodes nothing. In the
    // middle of a stream (`midStream`, the oldest bytes dropped), the byte order mark of the
    // stream's first bytes still sets the byte order, and no mark later is a header.
    void reset(const QByteArray &encoding, const QByteArray &streamStart = QByteArray(),
               bool midStream = false);
    bool hasCodec() const { return codec != nullptr; }

    // The text of a whole stream, exactly as the wizard shows it however the bytes arrived:
    // control bytes as themselves, unpaired surrogates as U+FFFD, and the start of a character
    // still unfinished at the end left out. Every path from bytes to text decodes through here
    // (or through a decoder of its own, for a stream that arrives in pieces).
    static QString decodeWhole(const QByteArray &encoding, const QByteArray &bytes);

    // The text of the next bytes of the stream.
    QString decode(const QByteArray &bytes);
    // After an arrival: `received` bytes so far, the last of them `lastByte`, gave `decoded`
    // characters. Noted in the map where the two surely meet at a character's start.
    void mark(qint64 received, int decoded, uchar lastByte);
    // Nothing is held back: the next byte starts a character, as far as the codec says.
    bool holdsNothing() const;
    // Where the bytes not yet in the text (the start of a character still on its way) begin
    // among `data`, or -1 when that is not certain.
    qint64 undecodedFrom(const QByteArray &data, const QString &text) const;

    // Where the character at `character` of `text` starts among `data`, or -1 when that is not
    // certain. `data` and `text` are the kept stream and its decoding.
    qint64 bytesBefore(int character, const QByteArray &data, const QString &text) const;
    // The characters whose first bytes lie among bytes [from, to) of `data`: for each, where
    // its first byte is and its offset in `text`. Decoded byte by byte from the last point of
    // the map before `from`; the list ends early where that decoding stops agreeing with the
    // text; `knownTo` is where what the list knows ends.
    QVector<QPair<qint64, int>> characterStarts(qint64 from, qint64 to, const QByteArray &data,
                                                const QString &text, qint64 *knownTo) const;
    // About the character whose bytes begin at `byte`: exact where the map has a point,
    // proportional between two points.
    int characterAtByte(qint64 byte, qint64 dataSize, int textSize) const;
    // The points of the map at or after `byte` and before `end`, as (byte, character).
    QVector<QPair<qint64, int>> knownPlaces(qint64 byte, qint64 end) const;

    // The oldest `bytes` bytes, which decoded to `characters` characters, are gone.
    void dropFront(qint64 bytes, int characters);
    // Everything received so far is gone; the codec goes on where it was.
    void forgetMap();

private:
    // A stretch of the received bytes whose first byte starts a character, with the offset of
    // that character in the decoded text.
    struct Point
    {
        qint64 byte;
        int character;
    };

    QTextCodec *codec = nullptr;
    std::unique_ptr<QTextCodec::ConverterState> state;
    QString heldBack; // a high surrogate waiting for its pair
    QByteArray heldBytes; // the start of a character waiting for its rest, not yet decoded
    std::vector<Point> points;
};
