#include "model/wizardmodel.h"

#include "model/textrepair.h"
#include "wizard/wizard.h"

#include <QTextCodec>

#include <algorithm>
#include <new>

namespace {

// A new segment starts at most this often, so that the table stays small whatever the
// size of the arrivals.
constexpr qint64 SegmentBytes = 4096;

} // namespace

WizardModel::WizardModel(Wizard *wizard) : QObject(wizard), wizard(wizard)
{
    // Made before any page or panel connects, so the model has recomputed everything by the
    // time an outside receiver of the same signal runs.
    connect(wizard, &Wizard::dataRead, this, &WizardModel::appendData);
    connect(this, &WizardModel::dataChanged, this, &WizardModel::decode);
    connect(this, &WizardModel::encodingChanged, this, &WizardModel::decode);
    connect(this, &WizardModel::decodedDataChanged, this, &WizardModel::extractTransactions);
}

WizardModel::~WizardModel() = default;

void WizardModel::appendData(const QByteArray &bytes)
{
    try {
        received += bytes.size();
        QByteArray incoming = bytes;
        bool whole = false;
        if (incoming.size() >= dataCap) {
            // One arrival beyond the cap: only its newest part is kept, decoded afresh.
            const qint64 keep = dataCap - dataCap / 4;
            discarded += receivedData.size() + incoming.size() - keep;
            receivedData.clear();
            incoming = incoming.right(int(keep));
            whole = true;
        } else if (receivedData.size() + incoming.size() > dataCap) {
            dropOldest(receivedData.size() + incoming.size() - (dataCap - dataCap / 4),
                       receivedData.size() + incoming.size() - dataCap);
        }
        receivedData.append(incoming);
        appended = incoming;
        appending = !whole;
        emit dataChanged(receivedData);
        appending = false;
        appended.clear();
    } catch (const std::bad_alloc &) {
        discardEverything();
    }
}

void WizardModel::clearData()
{
    receivedData.clear();
    received = 0;
    discarded = 0;
    appending = false;
    emit dataChanged(receivedData);
}

void WizardModel::setEncoding(const QByteArray &name)
{
    encodingName = name;
    // Decoding the whole kept text anew may run out of memory where an arrival did not.
    try {
        emit encodingChanged(encodingName);
    } catch (const std::bad_alloc &) {
        discardEverything();
    }
}

void WizardModel::decode()
{
    const bool onlyAppended = appending && decoder;
    appending = false;
    if (onlyAppended)
        decodeAppended(appended);
    else
        decodeAll();
    emit decodedDataChanged(decoded);
}

// The decoder keeps its state from one arrival to the next, so a character split across
// arrivals comes out whole. For valid input the text is the same as decoding everything at
// once; for invalid UTF-8 split across arrivals the count of U+FFFD may differ (the decoder
// judges the carried-over start of a sequence with the next bytes), the other characters do
// not.
QString WizardModel::decodeChunk(const QByteArray &bytes)
{
    // Nothing to decode must not reach the decoder: given no bytes, Qt's UTF-8 decoder turns the
    // start of a character it holds into U+FFFD instead of waiting for the rest.
    QString chunk = heldBack;
    if (!bytes.isEmpty()) {
        chunk += decoderCodec->toUnicode(bytes.constData(), bytes.size(), decoder.get());
        // A byte order mark counts as a header only at the very start of the stream. Qt's UTF-8
        // decoder marks the header done only once it has decoded a valid character, so after an
        // arrival of nothing but invalid bytes it would still drop a mark that comes next. Once
        // any byte has been consumed rather than held, the start is behind us.
        if (bytes.size() > decoder->remainingChars)
            decoder->flags |= QTextCodec::IgnoreHeader;
    }
    heldBack.clear();
    // A high surrogate at the end may be the first half of a pair still on its way.
    if (!chunk.isEmpty() && chunk.at(chunk.size() - 1).isHighSurrogate()) {
        heldBack = chunk.right(1);
        chunk.chop(1);
    }
    return replaceUnpairedSurrogates(chunk);
}

void WizardModel::decodeAll()
{
    // From the first byte with a fresh decoder: the same text as the arrivals decoded one
    // after another, for valid input. A character not yet complete is left out until it is.
    decoderCodec = encodingName.isEmpty() ? nullptr : QTextCodec::codecForName(encodingName);
    heldBack.clear();
    segments = { { 0, 0 } };
    if (decoderCodec) {
        decoder = std::make_unique<QTextCodec::ConverterState>();
        decoded = decodeChunk(receivedData);
    } else {
        decoder.reset();
        decoded.clear();
    }
    textChange = TextChange();
    extractAppended = false;
}

void WizardModel::decodeAppended(const QByteArray &bytes)
{
    const int from = decoded.size();
    decoded.append(decodeChunk(bytes));
    if (heldBack.isEmpty() && decoder->remainingChars == 0
        && receivedData.size() - segments.back().byte >= SegmentBytes)
        segments.push_back({ receivedData.size(), decoded.size() });
    textChange.reset = false;
    textChange.removedFront = removedBeforeExtraction;
    textChange.appendedFrom = from;
    extractAppended = true;
}

// Where the text's character at the given offset starts among the received bytes, or -1 when
// that is not certain.
qint64 WizardModel::bytesBefore(int character) const
{
    auto it = std::upper_bound(segments.begin(), segments.end(), character,
                               [](int c, const Segment &s) { return c < s.character; });
    if (it == segments.begin())
        return -1;
    --it;
    if (it->character == character)
        return it->byte;
    QTextCodec *codec = decoderCodec;
    if (!codec)
        return -1;
    const QTextCodec::ConversionFlags flags =
            it->byte > 0 ? QTextCodec::IgnoreHeader : QTextCodec::DefaultConversion;
    const qint64 end = (it + 1 == segments.end()) ? receivedData.size() : (it + 1)->byte;
    const int wanted = character - it->character;
    const char *bytes = receivedData.constData();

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
    QString text = single->toUnicode(bytes + it->byte, int(position - it->byte));
    for (qint64 b = position; b < end && text.size() <= wanted; ++b) {
        text += single->toUnicode(bytes + b, 1);
        if (text.size() == wanted && !single->needsMoreData()) {
            if (replaceUnpairedSurrogates(text) != decoded.midRef(it->character, wanted))
                return -1;
            return b + 1;
        }
    }
    return -1;
}

// About the character whose bytes begin at the given byte: exact at a segment start,
// proportional within a segment.
int WizardModel::characterAtByte(qint64 byte) const
{
    auto it = std::upper_bound(segments.begin(), segments.end(), byte,
                               [](qint64 b, const Segment &s) { return b < s.byte; });
    if (it == segments.begin())
        return 0;
    const Segment &from = *(it - 1);
    const Segment to = it == segments.end() ? Segment{ receivedData.size(), decoded.size() } : *it;
    if (to.byte <= from.byte)
        return from.character;
    return int(from.character
               + (qMin(byte, to.byte) - from.byte) * (to.character - from.character)
                       / (to.byte - from.byte));
}

// Drops the oldest data: enough to reach `wanted` bytes where whole transactions allow it, at
// least `needed` bytes; whole lines where no transaction begins late enough.
void WizardModel::dropOldest(qint64 wanted, qint64 needed)
{
    const qint64 kept = receivedData.size();
    int cut = -1;
    qint64 cutBytes = -1;
    if (decoder && !decoded.isEmpty() && needed < kept) {
        const int least = characterAtByte(needed);
        const int enough = characterAtByte(wanted);
        const QVector<TransactionPlace> &places = extraction.places();
        for (int i = 1; i < places.size(); ++i) {
            if (places.at(i).position >= least) {
                cut = places.at(i).position;
                if (cut >= enough)
                    break;
            }
        }
        if (cut < 0) {
            const int lineEnd = decoded.indexOf(QLatin1Char('\n'), least);
            cut = lineEnd < 0 ? least : lineEnd + 1;
        }
        if (cut > 0 && cut < decoded.size())
            cutBytes = bytesBefore(cut);
        // Within the last segment the character was estimated; too early, the next
        // transaction or line is taken.
        for (int tries = 0; cutBytes >= 0 && cutBytes < needed && tries < 64; ++tries) {
            int next = -1;
            for (int i = 1; i < places.size() && next < 0; ++i) {
                if (places.at(i).position > cut)
                    next = places.at(i).position;
            }
            if (next < 0) {
                const int lineEnd = decoded.indexOf(QLatin1Char('\n'), cut);
                next = lineEnd < 0 ? -1 : lineEnd + 1;
            }
            cut = next;
            cutBytes = next > 0 && next < decoded.size() ? bytesBefore(next) : -1;
        }
        if (cutBytes < needed)
            cutBytes = -1;
        if (cutBytes < 0) {
            // Not certain where that character's bytes begin: the nearest segment start.
            for (const Segment &segment : qAsConst(segments)) {
                if (segment.byte >= needed && segment.byte < kept) {
                    cut = segment.character;
                    cutBytes = segment.byte;
                    break;
                }
            }
        }
    }
    if (cutBytes <= 0 || cut <= 0) {
        // Nothing to keep: everything received so far goes.
        discarded += kept;
        removedBeforeExtraction += decoded.size();
        wholeExtractionNeeded = true;
        receivedData.clear();
        decoded.clear();
        segments = { { 0, 0 } };
        return;
    }
    // At a settled transaction the extraction goes on from what it found; elsewhere what is
    // kept is cut again from scratch.
    const QVector<TransactionPlace> &places = extraction.places();
    int first = -1;
    for (int i = 1; i < places.size() && first < 0; ++i) {
        if (places.at(i).position == cut)
            first = i;
    }
    if (!extraction.dropFront(first, cut))
        wholeExtractionNeeded = true;
    discarded += cutBytes;
    removedBeforeExtraction += cut;
    receivedData.remove(0, int(cutBytes));
    decoded.remove(0, cut);
    std::vector<Segment> shifted{ { 0, 0 } };
    for (const Segment &segment : qAsConst(segments)) {
        if (segment.byte > cutBytes)
            shifted.push_back({ segment.byte - cutBytes, segment.character - cut });
    }
    segments = shifted;
}

void WizardModel::discardEverything()
{
    // Out of memory: what was kept goes, so that the program goes on with the next arrival.
    try {
        discarded += receivedData.size();
        receivedData = QByteArray();
        decoded = QString();
        appended = QByteArray();
        appending = false;
        heldBack.clear();
        segments = { { 0, 0 } };
        extraction.reset();
        removedBeforeExtraction = 0;
        emit dataChanged(receivedData);
    } catch (const std::bad_alloc &) {
    }
}

void WizardModel::setFilterRule(const FilterRule &rule)
{
    if (!markers.isSharedWith(rule.markers))
        markers = rule.markers;
    if (!rules.isSharedWith(rule.rules))
        rules = rule.rules;
    // Cutting the whole kept text anew may run out of memory where an arrival did not.
    try {
        extractTransactions();
    } catch (const std::bad_alloc &) {
        discardEverything();
    }
}

void WizardModel::extractTransactions()
{
    const bool onlyAppended = extractAppended && !wholeExtractionNeeded;
    extractAppended = false;
    wholeExtractionNeeded = false;
    removedBeforeExtraction = 0;
    if (!onlyAppended)
        extraction.setMarkers(markers);
    extraction.update(decoded);
    wholeExtraction = !onlyAppended;
    emit transactionListChanged(extraction.transactions());
}

QByteArray WizardModel::data() const
{
    return receivedData;
}

QByteArray WizardModel::encoding() const
{
    return encodingName;
}

QString WizardModel::decodedData() const
{
    return decoded;
}

FilterRule WizardModel::filterRule() const
{
    FilterRule rule;
    rule.markers = markers;
    rule.rules = rules;
    return rule;
}

QList<TransactionText> WizardModel::transactionList() const
{
    return extraction.transactions();
}

WizardModel::TextChange WizardModel::lastTextChange() const
{
    return textChange;
}

int WizardModel::firstChangedTransaction() const
{
    return wholeExtraction ? 0 : extraction.firstChanged();
}

int WizardModel::transactionPosition(int index) const
{
    const QVector<TransactionPlace> &places = extraction.places();
    return index >= 0 && index < places.size() ? places.at(index).position : -1;
}

int WizardModel::startMarkerPosition(int index) const
{
    const QVector<TransactionPlace> &places = extraction.places();
    return index >= 0 && index < places.size() ? places.at(index).startMarker : -1;
}

int WizardModel::endMarkerPosition(int index) const
{
    const QVector<TransactionPlace> &places = extraction.places();
    return index >= 0 && index < places.size() ? places.at(index).endMarker : -1;
}

bool WizardModel::isCanceled(int index) const
{
    const QVector<TransactionPlace> &places = extraction.places();
    return index >= 0 && index < places.size() && places.at(index).canceled;
}

QString WizardModel::markerProblem(MarkerUsage usage) const
{
    return extraction.problem(usage);
}

qint64 WizardModel::bytesReceived() const
{
    return received;
}

qint64 WizardModel::bytesDiscarded() const
{
    return discarded;
}

void WizardModel::setDataCap(qint64 bytes)
{
    dataCap = qMax<qint64>(bytes, 16);
}
