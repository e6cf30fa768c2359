// SPDX-License-Identifier: Apache-2.0
// The lines of a capture file, read back from its index, are the lines of the text the model
// decodes from the same bytes: in every kind of encoding, over line ends of every kind and lines
// past the length limit, while the file grows, after a new encoding, and beside a model whose
// cap has dropped the file's first part.

#include "model/capturehistory.h"
#include "model/capturelineindex.h"
#include "model/modelcore.h"
#include "model/notation.h"
#include "model/streamdecoder.h"
#include "support/modeltesting.h"
#include "support/paths.h"
#include "support/testmain.h"

#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QtTest>

class TestCaptureLineIndex : public QObject
{
    Q_OBJECT

private slots:
    void linesAreTheDecodedText_data();
    void linesAreTheDecodedText();
    void anyRangeReadsAlike();
    void followsAGrowingFile();
    void newEncodingIndexesAgain();
    void historyMeetsTheKeptText();
    void historyEndClosesItsLine();
    void historyFollowsTheModel_data();
    void historyFollowsTheModel();

private:
    QTemporaryDir dir;
};

using TestSupport::writeFile;

namespace {

// Receipt-like text with every kind of line end, lines past the length limit and characters
// beyond ASCII where the encoding has them.
QString receiptText(quint32 seed, int lines, const QString &extra)
{
    QRandomGenerator random(seed);
    const QStringList ends = { QStringLiteral("\r\n"), QStringLiteral("\n"), QStringLiteral("\r"),
                               QStringLiteral("\n\n") };
    QString text;
    for (int i = 0; i < lines; ++i) {
        const int width =
                random.bounded(8) == 0 ? 200 + int(random.bounded(500u)) : int(random.bounded(60u));
        QString line = QStringLiteral("%1 ").arg(i);
        while (line.size() < width) {
            line += random.bounded(5) == 0 && !extra.isEmpty()
                    ? extra.at(int(random.bounded(uint(extra.size()))))
                    : QChar(u'a' + int(random.bounded(26u)));
        }
        text += line + ends.at(int(random.bounded(uint(ends.size()))));
    }
    return text;
}

// The lines of a text as the raw view cuts them, the open one at the end included.
QStringList referenceLines(const QString &text)
{
    QStringList lines;
    int from = 0;
    while (from < text.size()) {
        const int end = lineEnd(text, from);
        if (end < 0) {
            lines.append(text.mid(from));
            break;
        }
        lines.append(text.mid(from, end - from));
        from = end;
    }
    return lines;
}

bool appendFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::Append) && file.write(bytes) == bytes.size();
}

QByteArray encoded(const QByteArray &encoding, const QString &text, bool withMark)
{
    QTextCodec *codec = QTextCodec::codecForName(encoding);
    if (!codec)
        return QByteArray();
    QTextEncoder encoder(codec,
                         withMark ? QTextCodec::DefaultConversion : QTextCodec::IgnoreHeader);
    return encoder.fromUnicode(text);
}

} // namespace

void TestCaptureLineIndex::linesAreTheDecodedText_data()
{
    QTest::addColumn<QByteArray>("encoding");
    QTest::addColumn<QString>("extra");
    QTest::addColumn<bool>("withMark");
    QTest::addColumn<bool>("stray");
    QTest::addColumn<bool>("noLineFeed");

    const QString latin = QStringLiteral("éüßÀ€");
    const QString kanji = QStringLiteral("日本語円税込");
    QTest::newRow("UTF-8") << QByteArray("UTF-8") << (latin + kanji) << false << false << false;
    QTest::newRow("UTF-8, invalid bytes among")
            << QByteArray("UTF-8") << latin << false << true << false;
    QTest::newRow("UTF-16, byte order mark")
            << QByteArray("UTF-16") << kanji << true << false << false;
    QTest::newRow("UTF-16LE") << QByteArray("UTF-16LE") << QStringLiteral("😀é") << false << false
                              << false;
    QTest::newRow("UTF-32") << QByteArray("UTF-32") << QStringLiteral("😀日") << true << false
                            << false;
    QTest::newRow("ISO-8859-1") << QByteArray("ISO-8859-1") << QStringLiteral("éüß") << false
                                << true << false;
    QTest::newRow("SHIFT-JIS") << QByteArray("SHIFT-JIS") << kanji << false << false << false;
    QTest::newRow("SHIFT-JIS, stray bytes")
            << QByteArray("SHIFT-JIS") << kanji << false << true << false;
    QTest::newRow("GBK") << QByteArray("GBK") << QStringLiteral("中文收据") << false << false
                         << false;
    // No line feed for long stretches: the marks fall within lines.
    QTest::newRow("carriage returns alone")
            << QByteArray("UTF-8") << latin << false << false << true;
    QTest::newRow("UTF-16, carriage returns alone")
            << QByteArray("UTF-16LE") << kanji << false << false << true;
    QTest::newRow("BIG5") << QByteArray("BIG5") << QStringLiteral("中文") << false << true << false;
}

// One truth: the index's lines put together are the whole decoding, cut where the view cuts.
void TestCaptureLineIndex::linesAreTheDecodedText()
{
    QFETCH(QByteArray, encoding);
    QFETCH(QString, extra);
    QFETCH(bool, withMark);
    QFETCH(bool, stray);
    QFETCH(bool, noLineFeed);

    QString text = receiptText(7, 6000, extra);
    if (noLineFeed)
        text.replace(QLatin1Char('\n'), QLatin1Char('\r'));
    QByteArray bytes = encoded(encoding, text, withMark);
    QVERIFY(!bytes.isEmpty());
    if (stray) {
        QRandomGenerator random(11);
        for (int i = 0; i < 400; ++i)
            bytes[int(random.bounded(uint(bytes.size())))] = char(0x80 + random.bounded(128u));
    }
    QVERIFY(bytes.size() > 8 * CaptureLineIndex::MarkBytes);
    const QString path = writeFile(dir, QStringLiteral("whole.bin"), bytes);
    QVERIFY(!path.isEmpty());

    const QStringList expected = referenceLines(StreamDecoder::decodeWhole(encoding, bytes));
    CaptureLineIndex index;
    index.open(path, encoding);
    QVERIFY(index.waitForIndex(bytes.size(), TestSupport::Patience));
    QCOMPARE(index.indexedBytes(), qint64(bytes.size()));
    // The marks are what make a line cheap to reach: there must be several.
    QVERIFY(index.markCount() > 4);

    QCOMPARE(index.linesBefore(bytes.size()), qint64(expected.size()));
    const QStringList all = index.lines(0, expected.size() + 10, bytes.size());
    QCOMPARE(all.size(), expected.size());
    for (int i = 0; i < all.size(); ++i)
        QCOMPARE(all.at(i), expected.at(i));
    // Without an end, only the lines ended so far.
    const bool endsOpen = !expected.isEmpty() && lineEnd(expected.last(), 0) < 0;
    QCOMPARE(index.lineCount(), qint64(expected.size() - (endsOpen ? 1 : 0)));
}

// A range read from the mark before it is the same as the range in the whole.
void TestCaptureLineIndex::anyRangeReadsAlike()
{
    const QByteArray encoding("UTF-8");
    const QByteArray bytes = encoded(encoding, receiptText(3, 20000, QStringLiteral("é日")), false);
    const QString path = writeFile(dir, QStringLiteral("ranges.bin"), bytes);
    const QStringList expected = referenceLines(StreamDecoder::decodeWhole(encoding, bytes));
    CaptureLineIndex index;
    index.open(path, encoding);
    QVERIFY(index.waitForIndex(bytes.size(), TestSupport::Patience));

    QRandomGenerator random(5);
    for (int round = 0; round < 200; ++round) {
        const int first = int(random.bounded(uint(expected.size())));
        const int count = 1 + int(random.bounded(40u));
        const QStringList got = index.lines(first, count, bytes.size());
        QCOMPARE(got, expected.mid(first, count));
    }
    // Past the end: nothing, and no line before the first.
    QVERIFY(index.lines(expected.size(), 5, bytes.size()).isEmpty());
    QVERIFY(index.lines(-1, 5, bytes.size()).isEmpty());

    CaptureLineIndex::Piece piece;
    qint64 line = 0;
    QString joined;
    while (index.readPiece(line, 50000, bytes.size(), &piece)) {
        QCOMPARE(piece.firstLine, line);
        QCOMPARE(piece.lineStarts.front(), 0);
        joined += piece.text;
        line += qint64(piece.lineStarts.size());
    }
    QCOMPARE(line, qint64(expected.size()));
    QCOMPARE(joined, expected.join(QString()));
}

// Bytes appended while the index runs, split anywhere (within a character, within a CR LF), end
// up as one decoding of the whole.
void TestCaptureLineIndex::followsAGrowingFile()
{
    const QByteArray encoding("UTF-8");
    const QByteArray bytes = encoded(encoding, receiptText(9, 8000, QStringLiteral("€日😀")), false);
    const QString path = writeFile(dir, QStringLiteral("growing.bin"), QByteArray());
    CaptureLineIndex index;
    index.open(path, encoding);
    QRandomGenerator random(13);
    for (int at = 0; at < bytes.size();) {
        const int n = qMin(bytes.size() - at, 1 + int(random.bounded(70000u)));
        QVERIFY(appendFile(path, bytes.mid(at, n)));
        at += n;
        index.fileGrew();
        QVERIFY(index.waitForIndex(at, TestSupport::Patience));
        // What is ended so far reads as the whole will.
        const qint64 ended = index.lineCount();
        if (ended > 3) {
            const QStringList tail = index.lines(ended - 3, 3);
            const QStringList whole =
                    referenceLines(StreamDecoder::decodeWhole(encoding, bytes.left(at)));
            QCOMPARE(tail, whole.mid(int(ended) - 3, 3));
        }
    }
    const QStringList expected = referenceLines(StreamDecoder::decodeWhole(encoding, bytes));
    QCOMPARE(index.lines(0, expected.size(), bytes.size()), expected);
}

void TestCaptureLineIndex::newEncodingIndexesAgain()
{
    const QString text = receiptText(21, 3000, QStringLiteral("éü"));
    const QByteArray bytes = encoded("ISO-8859-1", text, false);
    const QString path = writeFile(dir, QStringLiteral("encoding.bin"), bytes);
    CaptureLineIndex index;
    QSignalSpy progressed(&index, &CaptureLineIndex::progressed);
    index.open(path, "UTF-8");
    QVERIFY(index.waitForIndex(bytes.size(), TestSupport::Patience));
    const QStringList asUtf8 = referenceLines(StreamDecoder::decodeWhole("UTF-8", bytes));
    QCOMPARE(index.lines(0, asUtf8.size(), bytes.size()), asUtf8);

    index.setEncoding("ISO-8859-1");
    QCOMPARE(index.encoding(), QByteArray("ISO-8859-1"));
    QVERIFY(index.waitForIndex(bytes.size(), TestSupport::Patience));
    const QStringList asLatin1 = referenceLines(text);
    QVERIFY(asLatin1 != asUtf8);
    QCOMPARE(index.lines(0, asLatin1.size(), bytes.size()), asLatin1);
    QTRY_VERIFY(progressed.count() >= 2);
}

// The capture beside a model whose cap dropped its first part: the lines before the kept bytes
// and the model's text make the whole decoding, the history ending where the kept text begins.
void TestCaptureLineIndex::historyMeetsTheKeptText()
{
    const QByteArray encoding("UTF-8");
    const QByteArray bytes =
            encoded(encoding, receiptText(17, 12000, QStringLiteral("é日")), false);
    ModelCore core;
    ModelTestAccess::setDataCap(&core, 64 * 1024);
    core.setEncoding(encoding);
    QRandomGenerator random(19);
    for (int at = 0; at < bytes.size();) {
        const int n = qMin(bytes.size() - at, 1 + int(random.bounded(3000u)));
        core.appendData(bytes.mid(at, n));
        at += n;
    }
    const qint64 keptFrom = core.bytesDiscarded();
    QVERIFY(keptFrom > bytes.size() / 2);
    const QString path = writeFile(dir, QStringLiteral("history.bin"), bytes);
    CaptureLineIndex index;
    index.open(path, encoding);
    QVERIFY(index.waitForIndex(bytes.size(), TestSupport::Patience));

    const qint64 history = index.linesBefore(keptFrom);
    QVERIFY(history > 0);
    const QString before = index.lines(0, int(history), keptFrom).join(QString());
    QCOMPARE(before + core.decodedData(), StreamDecoder::decodeWhole(encoding, bytes));
    // The kept text starts a line, so the file's lines from there are the model's lines.
    QCOMPARE(index.lines(history, 50, bytes.size()), referenceLines(core.decodedData()).mid(0, 50));
}

// A history that ends within a line ends that line there; before the index gets so far, the
// count is unknown.
void TestCaptureLineIndex::historyEndClosesItsLine()
{
    const QByteArray bytes("first\r\nsecond line\r\nthird");
    const QString path = writeFile(dir, QStringLiteral("short.bin"), bytes);
    CaptureLineIndex index;
    QCOMPARE(index.linesBefore(10), qint64(-1));
    index.open(path, "UTF-8");
    QVERIFY(index.waitForIndex(bytes.size(), TestSupport::Patience));
    QCOMPARE(index.linesBefore(10), qint64(2));
    QCOMPARE(index.lines(0, 5, 10),
             QStringList({ QStringLiteral("first\r\n"), QStringLiteral("sec") }));
    QCOMPARE(index.linesBefore(7), qint64(1));
    QCOMPARE(index.lineCount(), qint64(2));
    QCOMPARE(index.lines(0, 5),
             QStringList({ QStringLiteral("first\r\n"), QStringLiteral("second line\r\n") }));
    QCOMPARE(index.linesBefore(bytes.size() + 1), qint64(-1));
}

void TestCaptureLineIndex::historyFollowsTheModel_data()
{
    QTest::addColumn<int>("switchedOnAt");
    QTest::newRow("capture from the connection's start") << 0;
    QTest::newRow("capture switched on after the cap dropped bytes") << 300000;
}

// As the capture file and the model take the same arrivals, the history is what the cap has
// dropped since the file began, in the model's encoding; and none while the file lacks bytes.
void TestCaptureLineIndex::historyFollowsTheModel()
{
    QFETCH(int, switchedOnAt);
    const QByteArray bytes = encoded("UTF-8", receiptText(23, 30000, QStringLiteral("éü")), false);
    ModelCore core;
    ModelTestAccess::setDataCap(&core, 96 * 1024);
    core.setEncoding("UTF-8");
    const QString path = writeFile(dir, QStringLiteral("follow.bin"), QByteArray());
    CaptureHistory history(&core);
    QSignalSpy changed(&history, &CaptureHistory::changed);
    QRandomGenerator random(29);
    bool started = false;
    qint64 fileStart = 0;
    for (int at = 0; at < bytes.size();) {
        if (!started && at >= switchedOnAt) {
            // As the capture starts: with the bytes the model keeps.
            fileStart = core.bytesDiscarded();
            QVERIFY(appendFile(path, core.data()));
            history.setCapture(path, fileStart);
            started = true;
        }
        const int n = qMin(bytes.size() - at, 1 + int(random.bounded(20000u)));
        const QByteArray piece = bytes.mid(at, n);
        core.appendData(piece);
        if (started) {
            QVERIFY(appendFile(path, piece));
            history.fileGrew();
        }
        at += n;
    }
    QVERIFY(core.bytesDiscarded() > fileStart);
    const QByteArray inFile = bytes.mid(int(fileStart));
    const qint64 end = core.bytesDiscarded() - fileStart;
    QCOMPARE(history.endByte(), end);
    // Only a file from the connection's start holds everything the cap dropped.
    QCOMPARE(history.reachesStreamStart(), switchedOnAt == 0);
    const QStringList expected =
            referenceLines(StreamDecoder::decodeWhole("UTF-8", inFile.left(int(end))));
    QTRY_COMPARE(history.lineCount(), qint64(expected.size()));
    QVERIFY(changed.count() > 0);
    QCOMPARE(history.lines(0, expected.size()), expected);
    QCOMPARE(history.lines(expected.size() - 2, 10), expected.mid(expected.size() - 2));

    // A new encoding: the history is read again with it.
    core.setEncoding("ISO-8859-1");
    const QStringList asLatin1 =
            referenceLines(StreamDecoder::decodeWhole("ISO-8859-1", inFile.left(int(end))));
    QTRY_COMPARE(history.lineIndex().encoding(), QByteArray("ISO-8859-1"));
    QVERIFY(history.lineIndex().waitForIndex(inFile.size(), TestSupport::Patience));
    QTRY_COMPARE(history.lineCount(), qint64(asLatin1.size()));
    QCOMPARE(history.lines(0, 3), asLatin1.mid(0, 3));
    QVERIFY(asLatin1.mid(0, 3) != expected.mid(0, 3));

    history.setIncomplete(true);
    QCOMPARE(history.lineCount(), qint64(0));
    QVERIFY(history.lines(0, 5).isEmpty());
}

TARNWICK_TEST_MAIN(TestCaptureLineIndex)
#include "tst_capturelineindex.moc"
