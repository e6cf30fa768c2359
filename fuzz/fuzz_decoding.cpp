// SPDX-License-Identifier: Apache-2.0
// Decoding in every encoding the retrieve page offers: bytes arriving in pieces, valid or not,
// decode to the same text as all at once, which is the codec's decode of every byte with control
// bytes as themselves; the text holds no unpaired surrogate and stays in proportion to the
// bytes.

#include "fuzzsupport.h"

#include "model/encodings.h"
#include "model/modelcore.h"
#include "model/streamdecoder.h"
#include "model/textrepair.h"

#include <QList>
#include <QTextCodec>

using FuzzSupport::check;

namespace {

ModelCore *pieces;
ModelCore *whole;
QList<QByteArray> encodings;

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzSupport::startApplication();
    pieces = new ModelCore;
    whole = new ModelCore;
    encodings = availableEncodings();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider in(data, size);
    QList<QByteArray> chunks;
    QByteArray all;
    while (in.remaining_bytes() > 0 && chunks.size() < 64) {
        chunks.append(FuzzSupport::bytes(in, 48));
        all += chunks.last();
    }

    for (const QByteArray &encoding : encodings) {
        pieces->clearData();
        pieces->setEncoding(encoding);
        for (const QByteArray &chunk : chunks)
            pieces->appendData(chunk);
        whole->clearData();
        whole->setEncoding(encoding);
        whole->appendData(all);

        const QString text = whole->decodedData();
        // The whole decode: the codec over every byte, unpaired surrogates replaced; a decoder
        // that waits for the rest of an unfinished last character may leave up to three bytes
        // out for now, and a last high surrogate waits for the low one that may follow.
        QTextCodec *codec = QTextCodec::codecForName(encoding);
        bool asTheCodec = !codec && text.isEmpty();
        for (int held = 0; codec && !asTheCodec && held <= qMin(3, all.size()); ++held) {
            const QString decoded = FuzzSupport::controlsAsThemselves(
                    codec->toUnicode(all.left(all.size() - held)), codec->mibEnum());
            asTheCodec = text == replaceUnpairedSurrogates(decoded)
                    || (!decoded.isEmpty() && decoded.back().isHighSurrogate()
                        && text == replaceUnpairedSurrogates(decoded.chopped(1)));
        }
        check(asTheCodec, "model decodes as the codec does", QString::fromLatin1(encoding));
        check(pieces->decodedData() == text, "pieces decode as the whole",
              QString::fromLatin1(encoding));
        check(StreamDecoder::decodeWhole(encoding, all) == text,
              "the whole decoding of the proposal and the checker is not the model's",
              QString::fromLatin1(encoding));
        check(!FuzzSupport::hasUnpairedSurrogate(text), "unpaired surrogate",
              QString::fromLatin1(encoding));
        check(text.size() <= 2 * all.size() + 2, "text out of proportion",
              QString::fromLatin1(encoding));
    }
    return 0;
}
