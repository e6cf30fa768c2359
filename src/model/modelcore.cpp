// SPDX-License-Identifier: Apache-2.0
#include "model/modelcore.h"

#include "model/capcut.h"
#include "model/logcategories.h"

#include <QDateTime>

#include <algorithm>
#include <new>

ModelCore::ModelCore(QObject *parent) : QObject(parent)
{
    qRegisterMetaType<ModelChange>();
}

ModelCore::~ModelCore() = default;

void ModelCore::appendData(const QByteArray &bytes)
{
    try {
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        if (!bytes.isEmpty() && (arrivals.empty() || arrivals.back().msecs != now))
            arrivals.push_back({ received, now });
        if (bytes.size() + StreamDecoder::MaxHeldBytes > dataCap) {
            // An arrival about the cap's size goes in parts, so that the oldest data go as
            // always: where a character, a transaction or a line begins.
            const int part = int(qMax<qint64>(1, dataCap / 4));
            for (int at = 0; at < bytes.size(); at += part)
                appendData(bytes.mid(at, part));
            return;
        }
        received += bytes.size();
        if (streamStart.size() < 4)
            streamStart += bytes.left(4 - streamStart.size());
        TextStep step;
        const QByteArray &incoming = bytes;
        const bool whole = !decoder.hasCodec();
        if (receivedData.size() + incoming.size() > dataCap) {
            dropOldest(receivedData.size() + incoming.size() - (dataCap - dataCap / 4),
                       receivedData.size() + incoming.size() - dataCap, step);
        }
        if (whole) {
            receivedData.append(incoming);
            decodeAll(step);
        } else {
            decodeAppended(incoming, step);
        }
        alignAfterDrop(step);
        // Times of arrivals whose bytes are all gone are not needed any more.
        auto firstKept = std::upper_bound(arrivals.begin(), arrivals.end(), discarded,
                                          [](qint64 b, const Arrival &a) { return b < a.offset; });
        if (firstKept - arrivals.begin() > 1)
            arrivals.erase(arrivals.begin(), firstKept - 1);
        extract(step);
        announce(ModelChange::Cause::Data, step);
    } catch (const std::bad_alloc &) {
        discardEverything();
    }
}

void ModelCore::clearData()
{
    arrivals.clear();
    receivedData.clear();
    streamStart.clear();
    received = 0;
    discarded = 0;
    TextStep step;
    decodeAll(step);
    extract(step);
    announce(ModelChange::Cause::Data, step);
}

void ModelCore::setEncoding(const QByteArray &name)
{
    current.encoding = name;
    qCInfo(lcModel, "encoding %s, %lld bytes kept", name.constData(), qint64(receivedData.size()));
    // Decoding the whole kept text anew, and the views that show it, may run out of memory
    // where an arrival did not.
    try {
        TextStep step;
        decodeAll(step);
        extract(step);
        announce(ModelChange::Cause::Encoding, step);
    } catch (const std::bad_alloc &) {
        discardEverything();
    }
}

void ModelCore::decode()
{
    TextStep step;
    decodeAll(step);
    extract(step);
    announce(ModelChange::Cause::Redecoded, step);
}

void ModelCore::setFilterRule(const FilterRule &rule)
{
    if (!current.rule.markers.isSharedWith(rule.markers))
        current.rule.markers = rule.markers;
    if (!current.rule.rules.isSharedWith(rule.rules))
        current.rule.rules = rule.rules;
    // Where a dropped occurrence of the old markers ended says nothing about the new ones.
    droppedTail.clear();
    droppedResumes.clear();
    // Cutting the whole kept text anew may run out of memory where an arrival did not.
    try {
        extractTransactions();
    } catch (const std::bad_alloc &) {
        discardEverything();
    }
}

void ModelCore::setSettings(const Settings &settings)
{
    const bool newEncoding = settings.encoding != current.encoding;
    current.connection = settings.connection;
    current.displayWidth = settings.displayWidth;
    current.encoding = settings.encoding;
    if (!current.rule.markers.isSharedWith(settings.rule.markers)) {
        current.rule.markers = settings.rule.markers;
        // Where a dropped occurrence of the old markers ended says nothing about the new ones.
        droppedTail.clear();
        droppedResumes.clear();
    }
    if (!current.rule.rules.isSharedWith(settings.rule.rules))
        current.rule.rules = settings.rule.rules;
    try {
        TextStep step;
        if (newEncoding)
            decodeAll(step);
        else
            step = sameTextStep();
        extract(step);
        announce(ModelChange::Cause::Settings, step);
    } catch (const std::bad_alloc &) {
        discardEverything();
    }
}

void ModelCore::setConnection(const ConnectionSettings &connection)
{
    current.connection = connection;
    // Nothing to cut again: the record says no transaction changed.
    firstChanged = extraction.transactions().size();
    announce(ModelChange::Cause::Settings, sameTextStep());
}

ModelCore::TextStep ModelCore::sameTextStep() const
{
    TextStep step;
    step.reset = false;
    step.appendedFrom = decoded.size();
    step.extractWhole = true;
    step.sameText = true;
    return step;
}

void ModelCore::extractTransactions()
{
    TextStep step = sameTextStep();
    extract(step);
    announce(ModelChange::Cause::Rules, step);
}

void ModelCore::decodeAll(TextStep &step)
{
    // From the first byte with a fresh decoder: the same text as the arrivals decoded one
    // after another, for valid input. A character not yet complete is left out until it is.
    decoder.reset(current.encoding, streamStart, discarded > 0);
    decoded = decoder.decode(receivedData);
    droppedTail.clear();
    droppedResumes.clear();
    step = TextStep();
}

void ModelCore::decodeAppended(const QByteArray &bytes, TextStep &step)
{
    const int from = decoded.size();
    receivedData.append(bytes);
    decoded.append(decoder.decode(bytes));
    if (!receivedData.isEmpty())
        decoder.mark(receivedData.size(), decoded.size(), uchar(receivedData.back()));
    step.reset = false;
    step.appendedFrom = from;
}

// Drops the oldest data: enough to reach `wanted` bytes where whole transactions allow it, at
// least `needed` bytes; whole lines where no transaction begins late enough.
void ModelCore::dropOldest(qint64 wanted, qint64 needed, TextStep &step)
{
    droppedTail.clear();
    droppedResumes.clear();
    const qint64 kept = receivedData.size();
    CapCut cut;
    if (decoder.hasCodec()) {
        CapCutInput input;
        input.text = decoded;
        const QVector<TransactionPlace> &places = extraction.places();
        for (int i = 1; i < places.size(); ++i)
            input.transactionStarts.append(places.at(i).position);
        input.keptBytes = kept;
        input.neededBytes = needed;
        input.wantedBytes = wanted;
        input.leastCharacter = decoder.characterAtByte(needed, kept, decoded.size());
        input.enoughCharacter = decoder.characterAtByte(wanted, kept, decoded.size());
        input.bytesBefore = [this](int character) {
            return decoder.bytesBefore(character, receivedData, decoded);
        };
        // A cut inside a marker's occurrence would find the marker's later occurrences out of
        // step with the whole stream's.
        input.canCutAt = [this](int character) {
            return extraction.canCutAt(character, decoded.size());
        };
        input.knownPlaces = decoder.knownPlaces(needed, kept);
        cut = chooseCapCut(input);
    }
    if (cut.keepsNothing()) {
        dropEverything(needed, step);
        return;
    }
    // At a settled transaction the extraction goes on from what it found; elsewhere what is
    // kept is cut again from scratch.
    const QVector<TransactionPlace> &places = extraction.places();
    int first = -1;
    for (int i = 1; i < places.size() && first < 0; ++i) {
        if (places.at(i).position == cut.character)
            first = i;
    }
    if (!extraction.dropFront(first, cut.character))
        step.extractWhole = true;
    discarded += cut.byte;
    qCInfo(lcModel, "memory cap: %lld bytes dropped at the front, %lld kept, %lld dropped in all",
           qint64(cut.byte), qint64(receivedData.size() - cut.byte), discarded);
    step.removedFront += cut.character;
    receivedData.remove(0, int(cut.byte));
    decoded.remove(0, cut.character);
    decoder.dropFront(cut.byte, cut.character);
}

void ModelCore::dropEverything(qint64 needed, TextStep &step)
{
    // Nothing of the text to keep: everything received so far goes, but for the start of a
    // character still on its way, so that the kept bytes begin with a whole one.
    const qint64 kept = receivedData.size();
    // A plain marker's occurrence may begin in what goes and end in what comes; the kept text
    // must then begin after it, where the whole stream's search goes on too.
    const QVector<int> resumes = extraction.plainResumes();
    int tailFrom = decoded.size();
    for (int resume : resumes) {
        if (resume >= 0)
            tailFrom = qMin(tailFrom, resume);
    }
    droppedTail = decoded.mid(tailFrom);
    droppedResumes.clear();
    for (int resume : resumes)
        droppedResumes.append(resume < 0 ? -1 : resume - tailFrom);
    qint64 from = decoder.undecodedFrom(receivedData, decoded);
    if (from < needed || kept - from > StreamDecoder::MaxHeldBytes)
        from = kept;
    discarded += from;
    qCInfo(lcModel, "memory cap: everything kept dropped (%lld bytes), %lld dropped in all",
           qint64(from), discarded);
    step.removedFront += decoded.size();
    step.extractWhole = true;
    receivedData.remove(0, int(from));
    decoded.clear();
    decoder.forgetMap();
}

// After everything was dropped, the kept text begins where a plain marker's occurrence of the
// whole stream may reach into it; it then begins after that occurrence instead, so that its
// markers' occurrences are those of the whole stream.
void ModelCore::alignAfterDrop(TextStep &step)
{
    if (droppedResumes.isEmpty())
        return;
    const QString tail = droppedTail;
    const QVector<int> resumes = droppedResumes;
    if (tail.isEmpty()) {
        droppedResumes.clear();
        return;
    }
    const QString joined = tail + decoded;
    int cut = 0;
    bool unfinished = false;
    const QList<TransactionMarker> &markers = current.rule.markers;
    for (int i = 0; i < resumes.size() && i < markers.size(); ++i) {
        const QString &needle = markers.at(i).text;
        if (resumes.at(i) < 0 || needle.isEmpty())
            continue;
        const int at = joined.indexOf(needle, resumes.at(i));
        // Only an occurrence that begins in the dropped text and ends in the kept one matters.
        if (at >= 0 && at < tail.size() && at + needle.size() > tail.size())
            cut = qMax(cut, at + needle.size() - tail.size());
        // One that may still come with the next bytes is looked for again then.
        for (int from = qMax(0, resumes.at(i)); at < 0 && from < tail.size(); ++from) {
            if (joined.size() - from < needle.size() && needle.startsWith(joined.midRef(from)))
                unfinished = true;
        }
    }
    if (unfinished && cut == 0)
        return;
    // An occurrence that goes on past the text so far is looked at again with the next arrival.
    if (cut > 0 && cut >= decoded.size())
        return;
    droppedTail.clear();
    droppedResumes.clear();
    if (cut <= 0)
        return;
    const qint64 bytes = decoder.bytesBefore(cut, receivedData, decoded);
    if (bytes <= 0)
        return;
    discarded += bytes;
    step.removedFront += cut;
    step.extractWhole = true;
    receivedData.remove(0, int(bytes));
    decoded.remove(0, cut);
    decoder.dropFront(bytes, cut);
}

void ModelCore::extract(TextStep &step)
{
    // Bytes appended to a text whose transactions are known are cut on their own; anything
    // else is cut from the text's start.
    const bool onlyAppended = !step.reset && !step.extractWhole;
    if (step.sameText)
        extraction.changeMarkers(current.rule.markers);
    else if (!onlyAppended)
        extraction.setMarkers(current.rule.markers);
    extraction.update(decoded);
    firstChanged = onlyAppended ? extraction.firstChanged() : 0;
}

void ModelCore::announce(ModelChange::Cause cause, const TextStep &step)
{
    ModelChange change;
    change.cause = cause;
    change.textReset = step.reset;
    change.removedFront = step.removedFront;
    change.appendedFrom = step.appendedFrom;
    change.firstChangedTransaction = firstChanged;
    change.markerProblems = extraction.problems();
    if (cause != ModelChange::Cause::Data) {
        for (const QString &problem : qAsConst(change.markerProblems)) {
            if (!problem.isEmpty())
                qCInfo(lcModel).noquote() << "marker problem:" << problem;
        }
    }
    emit changed(change);
}

void ModelCore::discardEverything()
{
    // Out of memory: what was kept goes, so that the program goes on with the next arrival.
    ++shortages;
    droppedForMemory += receivedData.size();
    try {
        qCWarning(lcModel, "out of memory: the %lld bytes kept are dropped",
                  qint64(receivedData.size()));
        discarded += receivedData.size();
        receivedData = QByteArray();
        decoded = QString();
        TextStep step;
        decodeAll(step);
        extract(step);
        announce(ModelChange::Cause::Data, step);
    } catch (const std::bad_alloc &) {
    }
}

FilterRule ModelCore::filterRule() const
{
    return current.rule;
}

int ModelCore::transactionPosition(int index) const
{
    const QVector<TransactionPlace> &places = extraction.places();
    return index >= 0 && index < places.size() ? places.at(index).position : -1;
}

int ModelCore::startMarkerPosition(int index) const
{
    const QVector<TransactionPlace> &places = extraction.places();
    return index >= 0 && index < places.size() ? places.at(index).startMarker : -1;
}

int ModelCore::endMarkerPosition(int index) const
{
    const QVector<TransactionPlace> &places = extraction.places();
    return index >= 0 && index < places.size() ? places.at(index).endMarker : -1;
}

qint64 ModelCore::arrivalTime(qint64 byte) const
{
    if (byte < 0 || byte >= receivedData.size() || arrivals.empty())
        return -1;
    const qint64 absolute = discarded + byte;
    auto it = std::upper_bound(arrivals.begin(), arrivals.end(), absolute,
                               [](qint64 b, const Arrival &a) { return b < a.offset; });
    return it == arrivals.begin() ? -1 : (it - 1)->msecs;
}

QPair<qint64, qint64> ModelCore::transactionArrival(int index) const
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
    const qint64 firstByte = first == 0 ? 0 : decoder.bytesBefore(first, receivedData, decoded);
    const qint64 endByte = end >= decoded.size() ? receivedData.size()
                                                 : decoder.bytesBefore(end, receivedData, decoded);
    return { arrivalTime(firstByte), endByte > 0 ? arrivalTime(endByte - 1) : -1 };
}

QByteArray ModelCore::arrivalTimesFile() const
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

bool ModelCore::isCanceled(int index) const
{
    const QVector<TransactionPlace> &places = extraction.places();
    return index >= 0 && index < places.size() && places.at(index).canceled;
}

TransactionCounts::Kind ModelCore::transactionKind(int index) const
{
    const QVector<TransactionPlace> &places = extraction.places();
    if (index < 0 || index >= places.size())
        return TransactionCounts::Empty;
    return TransactionCounts::kindWithRules(places.at(index), extraction.transactions().at(index),
                                            TransactionCounts::hasStartMarker(current.rule.markers),
                                            current.rule.rules);
}

QString ModelCore::markerProblem(MarkerUsage usage) const
{
    return extraction.problem(usage);
}

int ModelCore::markerOccurrences(MarkerUsage usage) const
{
    return extraction.occurrences(usage);
}
