// Decoding in every encoding the retrieve page offers: bytes arriving in pieces decode to the
// same text as all at once, the text holds no unpaired surrogate, and it stays in proportion
// to the bytes.

#include "fuzzsupport.h"

#include "model/wizardmodel.h"
#include "pages/retrievedatapage.h"
#include "wizard/wizard.h"

#include <QList>

using FuzzSupport::check;

namespace {

Wizard *wizard;
WizardModel *pieces;
WizardModel *whole;
QList<QByteArray> encodings;

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzSupport::startApplication();
    wizard = new Wizard(nullptr);
    pieces = new WizardModel(wizard);
    whole = new WizardModel(wizard);
    encodings = RetrieveDataPage::availableEncodings();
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
        check(pieces->decodedData() == text, "pieces decode as the whole", QString::fromLatin1(encoding));
        check(!FuzzSupport::hasUnpairedSurrogate(text), "unpaired surrogate", QString::fromLatin1(encoding));
        check(text.size() <= 2 * all.size() + 2, "text out of proportion", QString::fromLatin1(encoding));
    }
    return 0;
}
