// SPDX-License-Identifier: Apache-2.0
#include "panels/textlineshaper.h"
#include "support/testmain.h"

#include <QtTest>

namespace {

// The formats as "start+length colour", in order.
QString formatsOf(const ShapedLine &line)
{
    // A format whose foreground is not exactly Qt::blue reads as "gray" here, so the word stands
    // for every other colour too. A line without formats gives an empty string, which is what the
    // rows with no marks expect.
    QStringList parts;
    for (const QTextLayout::FormatRange &range : line.formats) {
        parts.append(QStringLiteral("%1+%2 %3")
                             .arg(range.start)
                             .arg(range.length)
                             .arg(range.format.foreground().color() == Qt::blue
                                          ? QStringLiteral("blue")
                                          : QStringLiteral("gray")));
    }
    return parts.join(QStringLiteral(", "));
}

} // namespace

// Each row runs through a fresh shaper, and the shaped line is checked three ways: the shown text,
// the colour ranges over it, and the map from typed characters to shown positions. A last check
// ties the colour ranges to the stretches that a wrap must keep whole.
class TestTextLineShaper : public QObject
{
    Q_OBJECT

private slots:
    // One line each: how its end, its tabs and its controls show, bold blue over gray names,
    // and what was typed at its place.
    void shapesALine_data()
    {
        QTest::addColumn<int>("ends");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("boldStart");
        QTest::addColumn<int>("boldLength");
        QTest::addColumn<int>("typedAt");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("formats");
        QTest::addColumn<QVector<int>>("columns");

        // The enum travels through the table as an int, and shapesALine() casts it back. QFETCH
        // needs the very type the column was declared with.
        const int hidden = int(TextLineShaper::Ends::Hidden);
        const int named = int(TextLineShaper::Ends::Named);
        const int feedOnly = int(TextLineShaper::Ends::FeedOnly);
        // columns holds the shown position of each character of the text, plus one entry for the
        // text's end: five characters give six entries. The unseen CR and LF take no room, so both
        // stay at 3, as does the end.
        QTest::newRow("plain: the end unseen, a tab spaces")
                << hidden << "A\tB\r\n"
                << 0 << 0 << -1 << "A\tB"
                << "" << QVector<int>{ 0, 1, 2, 3, 3, 3 };
        // A name is as wide as its letters and brackets: <HT> fills 1 to 4, so B moves to 5. <CR>
        // and <LF> touch, and their gray merges into one range of eight from 6.
        QTest::newRow("names: tab and line end by their names")
                << named << "A\tB\r\n"
                << 0 << 0 << -1 << "A<HT>B<CR><LF>"
                << "1+4 gray, 6+8 gray" << QVector<int>{ 0, 1, 5, 6, 10, 14 };
        // Only the carriage return inside the line gets a name; the one belonging to the CR LF end
        // stays unseen, hence 6, 6, 6.
        QTest::newRow("display: a lone carriage return by its name")
                << feedOnly << "A\rB\r\n"
                << 0 << 0 << -1 << "A<CR>B"
                << "1+4 gray" << QVector<int>{ 0, 1, 5, 6, 6, 6 };
        // Bold is given in characters of the text and comes out in shown ones: ESC and @ are two
        // characters, but five plus one shown, so 1+2 becomes 1+6. Blue replaces the gray there
        // instead of overlapping it.
        QTest::newRow("bold over a whole name") << named << "X\x1b@Y" << 1 << 2 << -1 << "X<ESC>@Y"
                                                << "1+6 blue" << QVector<int>{ 0, 1, 6, 7, 8 };
        // Bold starts at the second ESC, so the gray run that would span both names has to end at
        // 5.
        QTest::newRow("bold over half the gray")
                << named << "\x1b\x1bZ" << 1 << 2 << -1 << "<ESC><ESC>Z"
                << "0+5 gray, 5+6 blue" << QVector<int>{ 0, 5, 10, 11 };
        // The typed text goes before the character at its place, and that character moves behind
        // it: B goes from 1 to 3.
        QTest::newRow("typed at its place") << hidden << "AB\n"
                                            << 0 << 0 << 1 << "AxyB"
                                            << "" << QVector<int>{ 0, 3, 4, 4 };
        // A place equal to the text's length is valid, and the end entry then counts the typed
        // characters: 2 + 2 = 4.
        QTest::newRow("typed at the text's end") << hidden << "AB" << 0 << 0 << 2 << "ABxy"
                                                 << "" << QVector<int>{ 0, 1, 4 };
    }

    void shapesALine()
    {
        QFETCH(int, ends);
        QFETCH(QString, text);
        QFETCH(int, boldStart);
        QFETCH(int, boldLength);
        QFETCH(int, typedAt);
        QFETCH(QString, shown);
        QFETCH(QString, formats);
        QFETCH(QVector<int>, columns);

        TextLineShaper shaper{ TextLineShaper::Ends(ends) };
        QTextCharFormat gray;
        gray.setForeground(QColor(QStringLiteral("gray")));
        QTextCharFormat blue;
        blue.setForeground(QColor(Qt::blue));
        shaper.setFormats(gray, blue);
        QVector<TextRange> bold;
        // A row without bold passes an empty list, not a range of length zero.
        if (boldLength > 0)
            bold.append({ boldStart, boldLength });
        // "xy" is handed over in every row; with a place of -1 none of it may show up.
        const ShapedLine line =
                shaper.shape(text, 0, int(text.size()), true, bold, QStringLiteral("xy"), typedAt);
        QCOMPARE(line.shown, shown);
        QCOMPARE(formatsOf(line), formats);
        QCOMPARE(line.columns, columns);
        // A wrap never cuts a name or a bold stretch: each begins a whole stretch.
        for (const QTextLayout::FormatRange &range : line.formats) {
            // Only the start of a range is looked up, as a shown position. Rows without formats
            // have nothing to check here.
            const bool begins = std::any_of(line.whole.cbegin(), line.whole.cend(),
                                            [&](auto w) { return w.first == range.start; });
            QVERIFY2(begins, qPrintable(QString::number(range.start)));
        }
    }
};

TARNWICK_TEST_MAIN(TestTextLineShaper)
#include "tst_textlineshaper.moc"
