// SPDX-License-Identifier: Apache-2.0
#include "model/streamdecoder.h"

#include "model/textrepair.h"

#include <QHash>

#include <algorithm>

namespace {

// A new point of the map is set at most this often, so that the map stays small whatever the
// size of the arrivals.
constexpr qint64 PointBytes = 4096;

// What a codec gives for the control bytes 0x00-0x1F and 0x7F where that is not the byte itself
// (Shift_JIS follows a mapping that moves three of them): put back, so that a control byte
// arrives as itself in every encoding that keeps ASCII, and markers written with it match.
struct ControlRepair
{
    ushort to[128];
    bool any = false;
    bool singleByte = true; // every byte is a character of its own
};

const ControlRepair &controlRepair(QTextCodec *codec)
{
    // One table per thread: proposals and the capture file's lines are decoded on threads of
    // their own beside the model.
    static thread_local QHash<QTextCodec *, ControlRepair> known;
    auto it = known.find(codec);
    if (it != known.end())
        return *it;
    ControlRepair repair;
    for (ushort c = 0; c < 128; ++c)
        repair.to[c] = c;
    for (int b = 0; b < 256 && repair.singleByte; ++b) {
        QTextCodec::ConverterState state;
        const char byte = char(b);
        repair.singleByte = codec->toUnicode(&byte, 1, &state).size() == 1;
    }
    if (codec->toUnicode("AZaz09") == QLatin1String("AZaz09")) {
        for (int b = 0; b < 128; ++b) {
            if (b >= 0x20 && b != 0x7F)
                continue;
            const QByteArray bytes = QByteArray("a") + char(b) + 'a';
            const QString text = codec->toUnicode(bytes);
            if (text.size() != 3 || text.at(0) != QLatin1Char('a')
                || text.at(2) != QLatin1Char('a'))
                continue;
            const ushort got = text.at(1).unicode();
            if (got != b && (got < 0x20 || got == 0x7F)) {
                repair.to[got] = ushort(b);
                repair.any = true;
            }
        }
    }
    return *known.insert(codec, repair);
}

// Whether the codec's state says exactly what it holds: Qt's own Unicode codecs, and codecs
// that decode every byte on its own.
bool holdsExactly(QTextCodec *codec)
{
    const int mib = codec->mibEnum();
    return mib == 106 || (mib >= 1013 && mib <= 1015) || (mib >= 1017 && mib <= 1019)
            || controlRepair(codec).singleByte;
}

// Decodes the next bytes of a stream. Qt's UTF-8 decoder, going on from the start of a sequence
// it held, judges those bytes with the next ones differently from a decode of everything at
// once (E2 82 | 41 gives one U+FFFD where at once gives two); so the held bytes are kept here
// and given again with the next ones, and the text is the same however the bytes arrive.
QString decodePiece(QTextCodec *codec, QTextCodec::ConverterState *state, QByteArray &held,
                    const char *bytes, int size)
{
    QByteArray input = held;
    input.append(bytes, size);
    held.clear();
    QString text = codec->toUnicode(input.constData(), input.size(), state);
    // A byte order mark counts as a header only at the very start of the stream. Qt's UTF-8
    // decoder marks the header done only once it has decoded a valid character, so after an
    // arrival of nothing but invalid bytes it would still drop a mark that comes next. Once
    // any byte has been consumed rather than held, the start is behind us.
    if (input.size() > state->remainingChars)
        state->flags |= QTextCodec::IgnoreHeader;
    if (state->remainingChars > 0 && codec->mibEnum() == 106) {
        held = input.right(state->remainingChars);
        state->remainingChars = 0;
    }
    const ControlRepair &repair = controlRepair(codec);
    if (repair.any) {
        QChar *c = text.data();
        for (QChar *end = c + text.size(); c != end; ++c) {
            if (c->unicode() < 128)
                *c = QChar(repair.to[c->unicode()]);
        }
    }
    return text;
}

// Where the block of the bytes [from, end) begins whose decoding, going on from `from`, reaches
// the `wanted`th character; `end` where none does.
qint64 blockHolding(QTextCodec *codec, QTextCodec::ConversionFlags flags, const char *bytes,
                    qint64 from, qint64 end, int wanted)
{
    QTextCodec::ConverterState blocks(flags);
    QByteArray blocksHeld;
    constexpr qint64 Block = 4096;
    qint64 position = from;
    int produced = 0;
    while (position < end) {
        const int n = int(qMin(Block, end - position));
        const int size = decodePiece(codec, &blocks, blocksHeld, bytes + position, n).size();
        if (produced + size >= wanted)
            break;
        produced += size;
        position += n;
    }
    return position;
}

// For a codec that does not say exactly what it holds: whether the character at `character` of
// `text` surely begins after byte `last` of `data`, decoded from `from`, a place known to begin
// a character.
bool surelyBeginsAfter(QTextCodec *codec, const QByteArray &data, const QString &text, qint64 from,
                       qint64 last, int character)
{
    const char *bytes = data.constData();
    // Such a codec may hold a byte it has already answered for (the second byte
    // of an invalid pair starts the next character), and runs of invalid bytes
    // pair up by where they begin: only after a byte below 0x40, a character of
    // its own in every offered codec, does a character surely begin; and what
    // follows must decode from there as it did.
    // So does one after a run of ASCII bytes from a place known to begin a
    // character: no lead byte came, so nothing can be held.
    bool ascii = true;
    for (qint64 a = from; a <= last && ascii; ++a)
        ascii = uchar(bytes[a]) < 0x80;
    if (uchar(bytes[last]) >= 0x40 && !ascii)
        return false;
    QTextCodec::ConverterState after(QTextCodec::IgnoreHeader);
    QByteArray afterHeld;
    const QString next =
            replaceUnpairedSurrogates(decodePiece(codec, &after, afterHeld, bytes + last + 1,
                                                  int(qMin<qint64>(64, data.size() - last - 1))));
    return text.midRef(character, next.size()) == next;
}

} // namespace

StreamDecoder::StreamDecoder()
{
    points = { { 0, 0 } };
}

StreamDecoder::~StreamDecoder() = default;

void StreamDecoder::reset(const QByteArray &encoding, const QByteArray &streamStart, bool midStream)
{
    codec = encoding.isEmpty() ? nullptr : QTextCodec::codecForName(encoding);
    state = codec ? std::make_unique<QTextCodec::ConverterState>() : nullptr;
    heldBack.clear();
    heldBytes.clear();
    points = { { 0, 0 } };
    if (codec && midStream) {
        // The kept bytes are not the stream's start: a byte order mark there still sets the
        // byte order, and no mark later is a header.
        for (int n = qMin(4, streamStart.size()); n >= 2; --n) {
            QTextCodec::ConverterState probe;
            if (codec->toUnicode(streamStart.constData(), n, &probe).isEmpty()
                && probe.remainingChars == 0) {
                codec->toUnicode(streamStart.constData(), n, state.get());
                break;
            }
        }
        state->flags |= QTextCodec::IgnoreHeader;
    }
}

QString StreamDecoder::decodeWhole(const QByteArray &encoding, const QByteArray &bytes)
{
    StreamDecoder decoder;
    decoder.reset(encoding);
    return decoder.decode(bytes);
}

// The text is the same as decoding all kept bytes at once, valid or not.
QString StreamDecoder::decode(const QByteArray &bytes)
{
    if (!codec)
        return QString();
    // Nothing to decode must not reach the decoder: given no bytes, Qt's UTF-8 decoder turns the
    // start of a character it holds into U+FFFD instead of waiting for the rest.
    QString chunk = heldBack;
    if (!bytes.isEmpty())
        chunk += decodePiece(codec, state.get(), heldBytes, bytes.constData(), bytes.size());
    heldBack.clear();
    // A high surrogate at the end may be the first half of a pair still on its way.
    if (!chunk.isEmpty() && chunk.at(chunk.size() - 1).isHighSurrogate()) {
        heldBack = chunk.right(1);
        chunk.chop(1);
    }
    return replaceUnpairedSurrogates(chunk);
}

bool StreamDecoder::holdsNothing() const
{
    return heldBack.isEmpty() && heldBytes.isEmpty() && state && state->remainingChars == 0;
}

void StreamDecoder::mark(qint64 received, int decoded, uchar lastByte)
{
    // Only where a character surely begins: codecs other than Qt's own do not say what they
    // hold, but a byte below 0x40 is a character of its own in every offered one.
    if (codec && holdsNothing() && received - points.back().byte >= PointBytes
        && (holdsExactly(codec) || lastByte < 0x40))
        points.push_back({ received, decoded });
}

qint64 StreamDecoder::undecodedFrom(const QByteArray &data, const QString &text) const
{
    if (!codec)
        return -1;
    if (holdsExactly(codec)) {
        const int mib = codec->mibEnum();
        const int unit = mib >= 1017 ? 4 : 2;
        return data.size() - heldBytes.size() - state->remainingChars - heldBack.size() * unit;
    }
    // Other codecs hold up to three bytes without saying how many: those are the ones after
    // which a line feed, a character of its own, decodes as the text so far and itself.
    const Point &from = points.back();
    const QString expected = text.mid(from.character) + QLatin1Char('\n');
    for (int held = 0; held <= 3 && held <= data.size() - from.byte; ++held) {
        QTextCodec::ConverterState probe(from.byte > 0 ? QTextCodec::IgnoreHeader
                                                       : QTextCodec::DefaultConversion);
        QByteArray stillHeld;
        const QByteArray bytes =
                data.mid(int(from.byte), int(data.size() - from.byte - held)) + '\n';
        const QString decoded = replaceUnpairedSurrogates(
                decodePiece(codec, &probe, stillHeld, bytes.constData(), bytes.size()));
        if (decoded == expected)
            return data.size() - held;
    }
    return -1;
}

qint64 StreamDecoder::bytesBefore(int character, const QByteArray &data, const QString &text) const
{
    auto it = std::upper_bound(points.begin(), points.end(), character,
                               [](int c, const Point &p) { return c < p.character; });
    if (it == points.begin())
        return -1;
    --it;
    if (it->character == character)
        return it->byte;
    if (!codec)
        return -1;
    const QTextCodec::ConversionFlags flags =
            it->byte > 0 ? QTextCodec::IgnoreHeader : QTextCodec::DefaultConversion;
    const qint64 end = (it + 1 == points.end()) ? data.size() : (it + 1)->byte;
    const int wanted = character - it->character;
    const char *bytes = data.constData();

    // Whole blocks first, then byte by byte through the block that holds the character.
    const qint64 position = blockHolding(codec, flags, bytes, it->byte, end, wanted);
    QTextCodec::ConverterState single(flags);
    QByteArray singleHeld;
    QString decoded =
            decodePiece(codec, &single, singleHeld, bytes + it->byte, int(position - it->byte));
    for (qint64 b = position; b < end && decoded.size() <= wanted; ++b) {
        decoded += decodePiece(codec, &single, singleHeld, bytes + b, 1);
        if (decoded.size() == wanted && single.remainingChars == 0 && singleHeld.isEmpty()) {
            if (replaceUnpairedSurrogates(decoded) != text.midRef(it->character, wanted))
                return -1;
            if (!holdsExactly(codec)
                && !surelyBeginsAfter(codec, data, text, it->byte, b, character))
                return -1;
            return b + 1;
        }
    }
    return -1;
}

QVector<QPair<qint64, int>> StreamDecoder::characterStarts(qint64 from, qint64 to,
                                                           const QByteArray &data,
                                                           const QString &text,
                                                           qint64 *knownTo) const
{
    QVector<QPair<qint64, int>> starts;
    to = qMin<qint64>(to, data.size());
    *knownTo = from;
    auto it = std::upper_bound(points.begin(), points.end(), from,
                               [](qint64 b, const Point &p) { return b < p.byte; });
    if (!codec || it == points.begin() || from >= to)
        return starts;
    --it;
    QTextCodec::ConverterState state(it->byte > 0 ? QTextCodec::IgnoreHeader
                                                  : QTextCodec::DefaultConversion);
    QByteArray held;
    const char *bytes = data.constData();
    qint64 position = it->byte;
    int character = it->character;
    // Up to a little before `from` in one piece; byte by byte from there, so that each
    // character's first byte is known.
    const qint64 lead = qMax<qint64>(position, from - 16);
    if (lead > position) {
        character +=
                decodePiece(codec, &state, held, bytes + position, int(lead - position)).size();
        position = lead;
    }
    bool clean = state.remainingChars == 0 && held.isEmpty();
    qint64 sequenceStart = position;
    for (qint64 b = position; b < to; ++b) {
        const QString out = decodePiece(codec, &state, held, bytes + b, 1);
        for (int i = 0; i < out.size(); ++i) {
            const QChar c = out.at(i);
            // A codec that holds bytes back differently from the whole decoding: what is
            // known ends here.
            if (character >= text.size()
                || (text.at(character) != c && text.at(character) != QChar::ReplacementCharacter))
                return starts;
            *knownTo = b + 1;
            const qint64 first = i == 0 ? sequenceStart : b;
            if (clean && first >= from && !c.isLowSurrogate())
                starts.append({ first, character });
            ++character;
        }
        if (state.remainingChars == 0 && held.isEmpty()) {
            clean = true;
            sequenceStart = b + 1;
        }
    }
    // The bytes of a character still on its way are not known yet.
    if (state.remainingChars == 0 && held.isEmpty())
        *knownTo = to;
    return starts;
}

int StreamDecoder::characterAtByte(qint64 byte, qint64 dataSize, int textSize) const
{
    auto it = std::upper_bound(points.begin(), points.end(), byte,
                               [](qint64 b, const Point &p) { return b < p.byte; });
    if (it == points.begin())
        return 0;
    const Point &from = *(it - 1);
    const Point to = it == points.end() ? Point{ dataSize, textSize } : *it;
    if (to.byte <= from.byte)
        return from.character;
    return int(from.character
               + (qMin(byte, to.byte) - from.byte) * (to.character - from.character)
                       / (to.byte - from.byte));
}

QVector<QPair<qint64, int>> StreamDecoder::knownPlaces(qint64 byte, qint64 end) const
{
    QVector<QPair<qint64, int>> places;
    for (const Point &point : points) {
        if (point.byte >= byte && point.byte < end)
            places.append({ point.byte, point.character });
    }
    return places;
}

void StreamDecoder::dropFront(qint64 bytes, int characters)
{
    std::vector<Point> shifted{ { 0, 0 } };
    for (const Point &point : points) {
        if (point.byte > bytes)
            shifted.push_back({ point.byte - bytes, point.character - characters });
    }
    points = shifted;
}

void StreamDecoder::forgetMap()
{
    points = { { 0, 0 } };
}
