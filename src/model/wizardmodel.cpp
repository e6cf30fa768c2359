#include "model/wizardmodel.h"

#include "model/textrepair.h"
#include "wizard/wizard.h"

#include <QDateTime>
#include <QHash>
#include <QTextCodec>

#include <algorithm>
#include <new>

namespace {

// A new segment starts at most this often, so that the table stays small whatever the
// size of the arrivals.
constexpr qint64 SegmentBytes = 4096;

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
    static QHash<QTextCodec *, ControlRepair> known;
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
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        if (!bytes.isEmpty() && (arrivals.empty() || arrivals.back().msecs != now))
            arrivals.push_back({ received, now });
        received += bytes.size();
        if (streamStart.size() < 4)
            streamStart += bytes.left(4 - streamStart.size());
        if (bytes.size() + MaxHeldBytes > dataCap) {
            // An arrival about the cap's size goes in parts, so that the oldest data go as
            // always: where a character, a transaction or a line begins.
            received -= bytes.size();
            const int part = int(qMax<qint64>(1, dataCap / 4));
            for (int at = 0; at < bytes.size(); at += part)
                appendData(bytes.mid(at, part));
            return;
        }
        if (receivedData.size() + bytes.size() > dataCap) {
            dropOldest(receivedData.size() + bytes.size() - (dataCap - dataCap / 4),
                       receivedData.size() + bytes.size() - dataCap);
        }
        receivedData.append(bytes);
        // Times of arrivals whose bytes are all gone are not needed any more.
        auto firstKept = std::upper_bound(arrivals.begin(), arrivals.end(), discarded,
                                          [](qint64 b, const Arrival &a) { return b < a.offset; });
        if (firstKept - arrivals.begin() > 1)
            arrivals.erase(arrivals.begin(), firstKept - 1);
        appended = bytes;
        appending = true;
        emit dataChanged(receivedData);
        appending = false;
        appended.clear();
    } catch (const std::bad_alloc &) {
        discardEverything();
    }
}

void WizardModel::clearData()
{
    arrivals.clear();
    receivedData.clear();
    streamStart.clear();
    received = 0;
    discarded = 0;
    appending = false;
    emit dataChanged(receivedData);
}

void WizardModel::setEncoding(const QByteArray &name)
{
    encodingName = name;
    emit encodingChanged(encodingName);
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
// arrivals comes out whole; the text is the same as decoding all kept bytes at once, valid or
// not.
QString WizardModel::decodeChunk(const QByteArray &bytes)
{
    // Nothing to decode must not reach the decoder: given no bytes, Qt's UTF-8 decoder turns the
    // start of a character it holds into U+FFFD instead of waiting for the rest.
    QString chunk = heldBack;
    if (!bytes.isEmpty())
        chunk += decodePiece(decoderCodec, decoder.get(), heldBytes, bytes.constData(),
                             bytes.size());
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
    heldBytes.clear();
    segments = { { 0, 0 } };
    if (decoderCodec) {
        decoder = std::make_unique<QTextCodec::ConverterState>();
        if (discarded > 0) {
            // The kept bytes are not the stream's start: a byte order mark there still sets the
            // byte order, and no mark later is a header.
            for (int n = qMin(4, streamStart.size()); n >= 2; --n) {
                QTextCodec::ConverterState probe;
                if (decoderCodec->toUnicode(streamStart.constData(), n, &probe).isEmpty()
                    && probe.remainingChars == 0) {
                    decoderCodec->toUnicode(streamStart.constData(), n, decoder.get());
                    break;
                }
            }
            decoder->flags |= QTextCodec::IgnoreHeader;
        }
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
    // Only where a character surely begins: codecs other than Qt's own do not say what they
    // hold, but a byte below 0x40 is a character of its own in every offered one.
    if (heldBack.isEmpty() && heldBytes.isEmpty() && decoder->remainingChars == 0
        && receivedData.size() - segments.back().byte >= SegmentBytes
        && (holdsExactly(decoderCodec) || uchar(receivedData.back()) < 0x40))
        segments.push_back({ receivedData.size(), decoded.size() });
    textChange.reset = false;
    textChange.removedFront = removedBeforeExtraction;
    textChange.appendedFrom = from;
    extractAppended = true;
}

// Where the bytes not yet in the text (the start of a character still on its way) begin, or -1
// when that is not certain.
qint64 WizardModel::undecodedFrom() const
{
    if (!decoder)
        return -1;
    if (holdsExactly(decoderCodec)) {
        const int mib = decoderCodec->mibEnum();
        const int unit = mib >= 1017 ? 4 : 2;
        return receivedData.size() - heldBytes.size() - decoder->remainingChars
                - heldBack.size() * unit;
    }
    // Other codecs hold up to three bytes without saying how many: those are the ones after
    // which a line feed, a character of its own, decodes as the text so far and itself.
    const Segment &from = segments.back();
    const QString expected = decoded.mid(from.character) + QLatin1Char('\n');
    for (int held = 0; held <= 3 && held <= receivedData.size() - from.byte; ++held) {
        QTextCodec::ConverterState state(from.byte > 0 ? QTextCodec::IgnoreHeader
                                                       : QTextCodec::DefaultConversion);
        QByteArray stillHeld;
        const QByteArray bytes =
                receivedData.mid(int(from.byte), int(receivedData.size() - from.byte - held))
                + '\n';
        const QString text = replaceUnpairedSurrogates(
                decodePiece(decoderCodec, &state, stillHeld, bytes.constData(), bytes.size()));
        if (text == expected)
            return receivedData.size() - held;
    }
    return -1;
}

qint64 WizardModel::arrivalTime(qint64 byte) const
{
    if (byte < 0 || byte >= receivedData.size() || arrivals.empty())
        return -1;
    const qint64 absolute = discarded + byte;
    auto it = std::upper_bound(arrivals.begin(), arrivals.end(), absolute,
                               [](qint64 b, const Arrival &a) { return b < a.offset; });
    return it == arrivals.begin() ? -1 : (it - 1)->msecs;
}

QPair<qint64, qint64> WizardModel::transactionArrival(int index) const
{
    const QList<TransactionText> list = extraction.transactions();
    if (index < 0 || index >= list.size())
        return { -1, -1 };
    const TransactionText &t = list.at(index);
    const int startMarker = startMarkerPosition(index);
    const int first =
            startMarker >= 0 ? startMarker : transactionPosition(index) + t.leadingText.size();
    const int endMarker = endMarkerPosition(index);
    const int end = endMarker >= 0 ? endMarker + t.endMarker.size()
                                   : first + t.startMarker.size() + t.body.size();
    if (end <= first)
        return { -1, -1 };
    const qint64 firstByte = first == 0 ? 0 : bytesBefore(first);
    const qint64 endByte = end >= decoded.size() ? receivedData.size() : bytesBefore(end);
    return { arrivalTime(firstByte), endByte > 0 ? arrivalTime(endByte - 1) : -1 };
}

QByteArray WizardModel::arrivalTimesFile() const
{
    QByteArray out;
    qint64 firstTime = -1;
    for (size_t i = 0; i < arrivals.size(); ++i) {
        const qint64 end = i + 1 < arrivals.size() ? arrivals[i + 1].offset : received;
        if (end <= discarded)
            continue; // all of its bytes are gone
        const qint64 offset = qMax<qint64>(0, arrivals[i].offset - discarded);
        if (firstTime < 0)
            firstTime = arrivals[i].msecs;
        out += QByteArray::number(offset) + ' ' + QByteArray::number(arrivals[i].msecs - firstTime)
                + '\n';
    }
    return out;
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
    QTextCodec::ConverterState blocks(flags);
    QByteArray blocksHeld;
    constexpr qint64 Block = 4096;
    qint64 position = it->byte;
    int produced = 0;
    while (position < end) {
        const int n = int(qMin(Block, end - position));
        const int size = decodePiece(codec, &blocks, blocksHeld, bytes + position, n).size();
        if (produced + size >= wanted)
            break;
        produced += size;
        position += n;
    }
    QTextCodec::ConverterState single(flags);
    QByteArray singleHeld;
    QString text =
            decodePiece(codec, &single, singleHeld, bytes + it->byte, int(position - it->byte));
    for (qint64 b = position; b < end && text.size() <= wanted; ++b) {
        text += decodePiece(codec, &single, singleHeld, bytes + b, 1);
        if (text.size() == wanted && single.remainingChars == 0 && singleHeld.isEmpty()) {
            if (replaceUnpairedSurrogates(text) != decoded.midRef(it->character, wanted))
                return -1;
            if (!holdsExactly(codec)) {
                // Such a codec may hold a byte it has already answered for (the second byte
                // of an invalid pair starts the next character), and runs of invalid bytes
                // pair up by where they begin: only after a byte below 0x40, a character of
                // its own in every offered codec, does a character surely begin; and what
                // follows must decode from there as it did.
                if (uchar(bytes[b]) >= 0x40)
                    return -1;
                QTextCodec::ConverterState after(QTextCodec::IgnoreHeader);
                QByteArray afterHeld;
                const QString next = replaceUnpairedSurrogates(
                        decodePiece(codec, &after, afterHeld, bytes + b + 1,
                                    int(qMin<qint64>(64, receivedData.size() - b - 1))));
                if (decoded.midRef(character, next.size()) != next)
                    return -1;
            }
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
        // A cut inside a marker's occurrence would find the marker's later occurrences out of
        // step with the whole stream's.
        const auto apart = [&](int at) { return extraction.canCutAt(at, decoded.size()); };
        for (int i = 1; i < places.size(); ++i) {
            if (places.at(i).position >= least && apart(places.at(i).position)) {
                cut = places.at(i).position;
                if (cut >= enough)
                    break;
            }
        }
        for (int from = least; cut < 0 && from >= 0;) {
            const int lineEnd = decoded.indexOf(QLatin1Char('\n'), from);
            if (lineEnd < 0 || apart(lineEnd + 1))
                cut = lineEnd < 0 ? least : lineEnd + 1;
            from = lineEnd < 0 ? -1 : lineEnd + 1;
        }
        if (cut > 0 && cut < decoded.size())
            cutBytes = bytesBefore(cut);
        // Within the last segment the character was estimated; too early, the next
        // transaction or line is taken.
        for (int tries = 0; cutBytes >= 0 && cutBytes < needed && tries < 64; ++tries) {
            int next = -1;
            for (int i = 1; i < places.size() && next < 0; ++i) {
                if (places.at(i).position > cut && apart(places.at(i).position))
                    next = places.at(i).position;
            }
            for (int from = cut; next < 0 && from >= 0;) {
                const int lineEnd = decoded.indexOf(QLatin1Char('\n'), from);
                if (lineEnd < 0)
                    break;
                if (apart(lineEnd + 1))
                    next = lineEnd + 1;
                from = lineEnd + 1;
            }
            cut = next;
            cutBytes = next > 0 && next < decoded.size() ? bytesBefore(next) : -1;
        }
        // No transaction or line to cut at: the first character from where enough goes on at
        // which no marker's occurrence is cut.
        for (int at = least, tries = 0;
             (cutBytes < needed || !apart(cut)) && tries < 256 && at < decoded.size();
             ++at, ++tries) {
            if (apart(at) && !QChar::isLowSurrogate(decoded.at(at).unicode())) {
                cut = at;
                cutBytes = bytesBefore(at);
            }
        }
        if (cutBytes < needed)
            cutBytes = -1;
        if (cutBytes < 0) {
            // Not certain where that character's bytes begin: the nearest segment start.
            for (const Segment &segment : qAsConst(segments)) {
                if (segment.byte >= needed && segment.byte < kept
                    && extraction.canCutAt(segment.character, decoded.size())) {
                    cut = segment.character;
                    cutBytes = segment.byte;
                    break;
                }
            }
        }
    }
    if (cutBytes <= 0 || cut <= 0) {
        // Nothing of the text to keep: everything received so far goes, but for the start of
        // a character still on its way, so that the kept bytes begin with a whole one.
        qint64 from = undecodedFrom();
        if (from < needed || kept - from > MaxHeldBytes)
            from = kept;
        discarded += from;
        removedBeforeExtraction += decoded.size();
        wholeExtractionNeeded = true;
        receivedData.remove(0, int(from));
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
        heldBytes.clear();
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
    extractTransactions();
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
