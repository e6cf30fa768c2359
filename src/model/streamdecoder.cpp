#include "model/streamdecoder.h"

#include "model/textrepair.h"

#include <QTextDecoder>

#include <algorithm>

namespace {

// A new point of the map is set at most this often, so that the map stays small whatever the
// size of the arrivals.
constexpr qint64 PointBytes = 4096;

} // namespace

StreamDecoder::StreamDecoder()
{
    points = { { 0, 0 } };
}

StreamDecoder::~StreamDecoder() = default;

void StreamDecoder::reset(const QByteArray &encoding)
{
    codec = encoding.isEmpty() ? nullptr : QTextCodec::codecForName(encoding);
    state = codec ? std::make_unique<QTextCodec::ConverterState>() : nullptr;
    heldBack.clear();
    points = { { 0, 0 } };
}

// For valid input the text is the same as decoding everything at once; for invalid UTF-8 split
// across arrivals the count of U+FFFD may differ (the decoder judges the carried-over start of
// a sequence with the next bytes), the other characters do not.
QString StreamDecoder::decode(const QByteArray &bytes)
{
    if (!codec)
        return QString();
    // Nothing to decode must not reach the decoder: given no bytes, Qt's UTF-8 decoder turns the
    // start of a character it holds into U+FFFD instead of waiting for the rest.
    QString chunk = heldBack;
    if (!bytes.isEmpty()) {
        chunk += codec->toUnicode(bytes.constData(), bytes.size(), state.get());
        // A byte order mark counts as a header only at the very start of the stream. Qt's UTF-8
        // decoder marks the header done only once it has decoded a valid character, so after an
        // arrival of nothing but invalid bytes it would still drop a mark that comes next. Once
        // any byte has been consumed rather than held, the start is behind us.
        if (bytes.size() > state->remainingChars)
            state->flags |= QTextCodec::IgnoreHeader;
    }
    heldBack.clear();
    // A high surrogate at the end may be the first half of a pair still on its way.
    if (!chunk.isEmpty() && chunk.at(chunk.size() - 1).isHighSurrogate()) {
        heldBack = chunk.right(1);
        chunk.chop(1);
    }
    return replaceUnpairedSurrogates(chunk);
}

void StreamDecoder::mark(qint64 received, int decoded)
{
    if (codec && heldBack.isEmpty() && state->remainingChars == 0
        && received - points.back().byte >= PointBytes)
        points.push_back({ received, decoded });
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
    std::unique_ptr<QTextDecoder> blocks(codec->makeDecoder(flags));
    constexpr qint64 Block = 4096;
    qint64 position = it->byte;
    int produced = 0;
    while (position < end) {
        const int n = int(qMin(Block, end - position));
        const int size = blocks->toUnicode(bytes + position, n).size();
        if (produced + size >= wanted)
            break;
        produced += size;
        position += n;
    }
    std::unique_ptr<QTextDecoder> single(codec->makeDecoder(flags));
    QString decoded = single->toUnicode(bytes + it->byte, int(position - it->byte));
    for (qint64 b = position; b < end && decoded.size() <= wanted; ++b) {
        decoded += single->toUnicode(bytes + b, 1);
        if (decoded.size() == wanted && !single->needsMoreData()) {
            if (replaceUnpairedSurrogates(decoded) != text.midRef(it->character, wanted))
                return -1;
            return b + 1;
        }
    }
    return -1;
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

std::pair<qint64, int> StreamDecoder::boundaryFrom(qint64 byte, qint64 end) const
{
    for (const Point &point : points) {
        if (point.byte >= byte && point.byte < end)
            return { point.byte, point.character };
    }
    return { -1, -1 };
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
