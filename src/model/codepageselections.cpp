// SPDX-License-Identifier: Apache-2.0
#include "model/codepageselections.h"

#include <QCoreApplication>
#include <QHash>
#include <QLocale>
#include <QTextCodec>

#include <algorithm>
#include <optional>

namespace {

// Goes once through the stream's parsed commands and notes which code tables, character sets and
// kanji modes they select, how often and from which byte on. One running State is carried along in
// read(): the helpers recognise a command by its bytes, count it in the result and adjust that
// State, and read() then records a copy of it under the offset where it begins to hold. stateAt()
// later searches those records by offset, so the commands have to come in stream order. The static
// tables turn a table number into a name and, where there is one, a codec or an offered encoding.
// The text methods work from the counts alone.
struct TableEntry
{
    // The argument byte as the command carries it. The numbers have gaps, so a row is found by
    // search and not by index.
    int n;
    // More than a label: selectTable() compares names to decide whether a table change is a
    // switch, and pageFor() recognises katakana by it.
    const char *name;
    const char *codec; // the codec matching the table, or null
    const char *offered; // the offered encoding showing it alike, or null
};

// ESC t n of ESC/POS, as the public command references number the tables.
const TableEntry escPosTables[] = {
    { 0, "CP437", "IBM437", nullptr },
    { 1, "Katakana", nullptr, "SHIFT-JIS" },
    { 2, "CP850", "IBM850", nullptr },
    { 3, "CP860", "IBM860", nullptr },
    { 4, "CP863", "IBM863", nullptr },
    { 5, "CP865", "IBM865", nullptr },
    { 6, "Hiragana", nullptr, nullptr },
    { 7, "one-pass Kanji", nullptr, nullptr },
    { 8, "one-pass Kanji", nullptr, nullptr },
    { 11, "CP851", nullptr, nullptr },
    { 12, "CP853", nullptr, nullptr },
    { 13, "CP857", "IBM857", nullptr },
    { 14, "CP737", nullptr, nullptr },
    { 15, "ISO-8859-7", "ISO-8859-7", "ISO-8859-7" },
    { 16, "WPC1252", "windows-1252", "ISO-8859-1" },
    { 17, "CP866", "IBM866", nullptr },
    { 18, "CP852", "IBM852", nullptr },
    { 19, "CP858", "IBM00858", nullptr },
    { 20, "Thai 42", nullptr, nullptr },
    { 21, "Thai 11", nullptr, nullptr },
    { 22, "Thai 13", nullptr, nullptr },
    { 23, "Thai 14", nullptr, nullptr },
    { 24, "Thai 16", nullptr, nullptr },
    { 25, "Thai 17", nullptr, nullptr },
    { 26, "Thai 18", nullptr, nullptr },
    { 30, "TCVN-3", nullptr, nullptr },
    { 31, "TCVN-3 capitals", nullptr, nullptr },
    { 32, "CP720", nullptr, nullptr },
    { 33, "WPC775", nullptr, nullptr },
    { 34, "CP855", "IBM855", nullptr },
    { 35, "CP861", "IBM861", nullptr },
    { 36, "CP862", "IBM862", nullptr },
    { 37, "CP864", nullptr, nullptr },
    { 38, "CP869", nullptr, nullptr },
    { 39, "ISO-8859-2", "ISO-8859-2", "ISO-8859-2" },
    { 40, "ISO-8859-15", "ISO-8859-15", "ISO-8859-15" },
    { 41, "CP1098", nullptr, nullptr },
    { 42, "CP1118", nullptr, nullptr },
    { 43, "CP1119", nullptr, nullptr },
    { 44, "CP1125", nullptr, nullptr },
    { 45, "WPC1250", "windows-1250", nullptr },
    { 46, "WPC1251", "windows-1251", nullptr },
    { 47, "WPC1253", "windows-1253", nullptr },
    { 48, "WPC1254", "windows-1254", nullptr },
    { 49, "WPC1255", "windows-1255", nullptr },
    { 50, "WPC1256", "windows-1256", nullptr },
    { 51, "WPC1257", "windows-1257", nullptr },
    { 52, "WPC1258", "windows-1258", nullptr },
    { 53, "KZ-1048", nullptr, nullptr },
    { 255, "user-defined page", nullptr, nullptr },
};

// ESC GS t n of Star Line mode.
const TableEntry starTables[] = {
    { 0, "CP437", "IBM437", nullptr },
    { 1, "CP437", "IBM437", nullptr },
    { 2, "Katakana", nullptr, "SHIFT-JIS" },
    { 3, "CP437", "IBM437", nullptr },
    { 4, "CP858", "IBM00858", nullptr },
    { 5, "CP852", "IBM852", nullptr },
    { 6, "CP860", "IBM860", nullptr },
    { 7, "CP861", "IBM861", nullptr },
    { 8, "CP863", "IBM863", nullptr },
    { 9, "CP865", "IBM865", nullptr },
    { 10, "CP866", "IBM866", nullptr },
    { 11, "CP855", "IBM855", nullptr },
    { 12, "CP857", "IBM857", nullptr },
    { 13, "CP862", "IBM862", nullptr },
    { 14, "CP864", nullptr, nullptr },
    { 15, "CP737", nullptr, nullptr },
    { 16, "CP851", nullptr, nullptr },
    { 17, "CP869", nullptr, nullptr },
    { 18, "CP928", nullptr, nullptr },
    { 19, "CP772", nullptr, nullptr },
    { 20, "CP774", nullptr, nullptr },
    { 21, "CP874", nullptr, nullptr },
    { 32, "CP1252", "windows-1252", "ISO-8859-1" },
    { 33, "CP1250", "windows-1250", nullptr },
    { 34, "CP1251", "windows-1251", nullptr },
    // Star's own tables, which no codec here holds.
    { 64, "CP3840", nullptr, nullptr },
    { 65, "CP3841", nullptr, nullptr },
    { 66, "CP3843", nullptr, nullptr },
    { 67, "CP3844", nullptr, nullptr },
    { 68, "CP3845", nullptr, nullptr },
    { 69, "CP3846", nullptr, nullptr },
    { 70, "CP3847", nullptr, nullptr },
    { 71, "CP3848", nullptr, nullptr },
    { 72, "CP1001", nullptr, nullptr },
    { 73, "CP2001", nullptr, nullptr },
    { 74, "CP3001", nullptr, nullptr },
    { 75, "CP3002", nullptr, nullptr },
    { 76, "CP3011", nullptr, nullptr },
    { 77, "CP3012", nullptr, nullptr },
    { 78, "CP3021", nullptr, nullptr },
    { 79, "CP3041", nullptr, nullptr },
    { 96, "Thai 42", nullptr, nullptr },
    { 97, "Thai 11", nullptr, nullptr },
    { 98, "Thai 13", nullptr, nullptr },
    { 99, "Thai 14", nullptr, nullptr },
    { 100, "Thai 16", nullptr, nullptr },
    { 101, "Thai 17", nullptr, nullptr },
    { 102, "Thai 18", nullptr, nullptr },
    { 255, "user-defined page", nullptr, nullptr },
};

// ESC R n: 7-bit sets that put letters in place of some ASCII signs.
const char *const characterSetNames[] = {
    "U.S.A.",           "France", "Germany", "U.K.",       "Denmark I", "Sweden",        "Italy",
    "Spain I",          "Japan",  "Norway",  "Denmark II", "Spain II",  "Latin America", "Korea",
    "Slovenia/Croatia", "China"
};

// All three lie below 0x80, so they compare equal to byteAt()'s unsigned values whether plain char
// is signed or not.
constexpr char ESC = 0x1b, GS = 0x1d, FS = 0x1c;

// Returns 0 to 255, or -1 outside the data, which equals no byte, so callers can test for a
// command without checking the size first. Without the unsigned cast, table number 255 would come
// back as -1 where char is signed and read as "none".
int byteAt(const QByteArray &bytes, qint64 at)
{
    return at >= 0 && at < bytes.size() ? static_cast<unsigned char>(bytes.at(int(at))) : -1;
}

// Star accepts the digit characters for small arguments.
int starArgument(int n)
{
    // The character '1' (49) and the raw byte 1 both give 1.
    if (n >= '0' && n <= '9')
        return n - '0';
    // 'A' (65) gives 10 and 'F' gives 15; lower-case letters are left as they are.
    if (n >= 'A' && n <= 'F')
        return n - 'A' + 10;
    // Raw values pass through, and so does the -1 of a missing byte, which the callers then sort
    // out.
    return n;
}

// Describes table n without counting it: count and firstOffset keep their defaults until
// selectTable() fills them in.
CodePageSelections::Page pageFor(int n, bool star)
{
    CodePageSelections::Page page;
    page.command = star ? QStringLiteral("ESC GS t %1").arg(n) : QStringLiteral("ESC t %1").arg(n);
    // Stands for a number the dialect's table does not list: ESC t 200 becomes "table 200", with
    // codec and offered left empty.
    page.name = QStringLiteral("table %1").arg(n);
    const TableEntry *begin = star ? std::begin(starTables) : std::begin(escPosTables);
    const TableEntry *end = star ? std::end(starTables) : std::end(escPosTables);
    // The loop runs on after a match, which changes nothing as long as a number has one row per
    // dialect.
    for (const TableEntry *t = begin; t != end; ++t) {
        if (t->n != n)
            continue;
        page.name = QLatin1String(t->name);
        // A codec is named only if the Qt in use can supply it; otherwise the page counts as
        // having none.
        if (t->codec && QTextCodec::codecForName(t->codec))
            page.codec = t->codec;
        if (t->offered)
            page.offered = t->offered;
        // Derived from the row's name, so renaming a "Katakana" row would clear the flag. It is
        // set for ESC t 1 and for Star's ESC GS t 2.
        page.katakana = page.name == QLatin1String("Katakana");
    }
    return page;
}

// The table an ESC t n (Star: ESC GS t n) selects, or -1 where the command selects none.
int selectedTable(const QByteArray &bytes, const PrinterCommand &c, bool star)
{
    const int b0 = byteAt(bytes, c.offset);
    const int b1 = byteAt(bytes, c.offset + 1);
    // The length test makes sure that the argument belongs to the command and is not the text byte
    // after a cut one.
    if (!star && b0 == ESC && b1 == 't' && c.length >= 3)
        return byteAt(bytes, c.offset + 2);
    // Star's form has one byte more: 1B 1D 74 20 selects table 32, CP1252. The argument is taken
    // raw, without starArgument().
    if (star && b0 == ESC && b1 == GS && byteAt(bytes, c.offset + 2) == 't' && c.length >= 4)
        return byteAt(bytes, c.offset + 3);
    // No table number can be -1, as a byte gives 0 to 255.
    return -1;
}

// Counts the selection of a table at `offset`, and a switch where it differs from the one in
// use, which it becomes.
void selectTable(CodePageSelections &s, QHash<int, int> &indexOfTable,
                 CodePageSelections::State &state, int table, qint64 offset, bool star)
{
    // Streams select their table with every receipt: each one is looked up once.
    int index = indexOfTable.value(table, -1);
    // First selection of this table. Pages are only appended, so the index stays right in the hash
    // and in every State recorded before.
    if (index < 0) {
        CodePageSelections::Page page = pageFor(table, star);
        page.firstOffset = offset;
        s.pages.append(page);
        index = s.pages.size() - 1;
        indexOfTable.insert(table, index);
    }
    // Counts each selection, also one of the table already in use.
    ++s.pages[index].count;
    // No switch is counted for the first selection after the start or after an initialisation
    // (page is -1 then), nor between numbers that stand for the same table, as Star's 0 and 1,
    // both CP437. Selecting ESC t 0, 0, 16, 0 gives two pages and two switches.
    if (state.page >= 0 && state.page != index
        && s.pages.at(state.page).name != s.pages.at(index).name) {
        ++s.switches;
        // Keeps the first eight places so that the list stays short on long streams; the switches
        // counter goes on.
        if (s.switchOffsets.size() < 8)
            s.switchOffsets.append(offset);
    }
    // Also set when no switch was counted, so that the state points to the page of the number last
    // selected.
    state.page = index;
}

// Counts an ESC R n at `offset`, the U.S.A. set (0) left out.
void countCharacterSet(CodePageSelections &s, int argument, qint64 offset, bool star)
{
    // Star streams may send the digit character, so '8' and 8 both mean Japan there; in ESC/POS
    // the byte is taken as it is.
    const int n = star ? starArgument(argument) : argument;
    // Zero is the U.S.A. set; the -1 of a missing argument is dropped here too.
    if (n <= 0)
        return;
    const QString command = QStringLiteral("ESC R %1").arg(n);
    // The command text serves as the key, as it holds the number after conversion; Star's two
    // spellings of a set share one entry.
    auto it = std::find_if(s.characterSets.begin(), s.characterSets.end(),
                           [&](const CodePageSelections::Page &p) { return p.command == command; });
    if (it == s.characterSets.end()) {
        CodePageSelections::Page set;
        set.command = command;
        // The names cover 0 to 15: 15 gives "China", 16 gives "set 16".
        set.name = n < int(std::size(characterSetNames)) ? QLatin1String(characterSetNames[n])
                                                         : QStringLiteral("set %1").arg(n);
        set.firstOffset = offset;
        s.characterSets.append(set);
        // Appending may move the list's storage, so the old iterator must not be used for the
        // count below.
        it = s.characterSets.end() - 1;
    }
    ++it->count;
}

// FS & and FS . turn kanji mode on and off: the mode they turn to. FS C n names the kanji
// system; with Shift JIS (n = 1, 2) a Japanese printer reads two-byte codes from then on, FS &
// and FS . acting only in the JIS code system (see read()).
std::optional<bool> readEscPosKanji(CodePageSelections &s, const QByteArray &bytes,
                                    const PrinterCommand &c)
{
    const int b0 = byteAt(bytes, c.offset);
    const int b1 = byteAt(bytes, c.offset + 1);
    if (b0 == FS && (b1 == '&' || b1 == '.')) {
        const bool kanji = b1 == '&';
        // Set by the first FS & and kept, for the summary to quote.
        if (kanji && s.kanjiCommand.isEmpty())
            s.kanjiCommand = QStringLiteral("FS &");
        return kanji;
    }
    // Notes the system for the summary only. The result stays empty, so that read() goes on to
    // selectKanjiSystem(), which changes the state.
    if (b0 == FS && b1 == 'C' && c.length >= 3) {
        const int n = byteAt(bytes, c.offset + 2);
        // The argument may be the number or its digit character. The last FS C in the stream
        // decides what is reported.
        if (n == 0 || n == '0') {
            s.kanjiSystem = QStringLiteral("JIS");
            // An earlier Shift JIS selection must not leave its encoding behind.
            s.kanjiEncoding.clear();
        } else if (n == 1 || n == '1' || n == 2 || n == '2') {
            s.kanjiSystem = QStringLiteral("Shift_JIS");
            s.kanjiEncoding = "SHIFT-JIS";
        }
    }
    return std::nullopt;
}

// Star's kanji mode command: the mode it turns to.
std::optional<bool> readStarKanji(CodePageSelections &s, const QByteArray &bytes,
                                  const PrinterCommand &c)
{
    if (byteAt(bytes, c.offset) != ESC || byteAt(bytes, c.offset + 1) != '$')
        return std::nullopt;
    // ESC $ n: Shift JIS kanji mode on (1) or off (0). The argument follows the
    // command's first two bytes, inside it or just after it.
    const int n = starArgument(byteAt(bytes, c.offset + 2));
    // A missing argument arrives here as -1 and is refused as well, so it changes neither counts
    // nor state.
    if (n != 0 && n != 1)
        return std::nullopt;
    const bool kanji = n == 1;
    if (kanji) {
        // Set on turning on only; a later ESC $ 0 leaves the system named, as the summary still
        // speaks of it.
        s.kanjiSystem = QStringLiteral("Shift_JIS");
        s.kanjiEncoding = "SHIFT-JIS";
        if (s.kanjiCommand.isEmpty())
            s.kanjiCommand = QStringLiteral("ESC $ 1");
    }
    return kanji;
}

// Counts commands, not changes of mode: FS & sent twice adds two to kanjiOn.
void countKanjiSwitch(CodePageSelections &s, CodePageSelections::State &state, bool kanji)
{
    if (kanji)
        ++s.kanjiOn;
    else
        ++s.kanjiOff;
    state.kanji = kanji;
}

// Kanji mode entered or left: counted, and the state from then on. Where the new state begins.
qint64 switchKanji(CodePageSelections &s, CodePageSelections::State &state, bool kanji,
                   const PrinterCommand &c, bool star)
{
    countKanjiSwitch(s, state, kanji);
    // Leaving kanji mode selects graphics on Star only, and entering it ends them.
    state.blockGraphics = star && !kanji;
    // Must come after countKanjiSwitch(), whose state.kanji it overrides: an FS . is counted in
    // kanjiOff and in kanjiOffIgnored, yet kanji stays true.
    if (state.shiftJisSystem) {
        // The Shift JIS code system reads two-byte codes after FS . too.
        s.kanjiOffIgnored += kanji ? 0 : 1;
        state.offIgnored = !kanji;
        state.kanji = true;
    }
    const qint64 after = c.offset + c.length;
    // A Star command parsed with two bytes has its argument just behind it. That byte is no text
    // yet, so a command at offset 10 takes effect at 13, not 12.
    return star && c.length == 2 ? after + 1 : after;
}

// FS C n, the kanji code system (ESC/POS only): true when it selected one and the state changed.
bool selectKanjiSystem(CodePageSelections::State &state, const QByteArray &bytes,
                       const PrinterCommand &c, bool star, bool kanjiByCommands)
{
    if (star || byteAt(bytes, c.offset) != FS || byteAt(bytes, c.offset + 1) != 'C' || c.length < 3)
        return false;
    const int n = byteAt(bytes, c.offset + 2);
    if (n != 0 && n != '0' && n != 1 && n != '1' && n != 2 && n != '2')
        return false;
    // Only 0 and '0' mean JIS here, since other values were turned away above.
    state.shiftJisSystem = n != 0 && n != '0';
    // Back in JIS, the mode last chosen by FS & or FS . holds again: after FS &, FS C 1, FS C 0
    // kanji is still on, after FS ., FS C 1, FS C 0 it is off.
    state.kanji = state.shiftJisSystem || kanjiByCommands;
    state.offIgnored = false;
    return true;
}

} // namespace

CodePageSelections CodePageSelections::read(const QByteArray &bytes,
                                            const QVector<PrinterCommand> &commands,
                                            PrinterCommands::Dialect dialect)
{
    CodePageSelections s;
    const bool star = dialect == PrinterCommands::StarLine;
    QHash<int, int> indexOfTable;
    State state;
    bool kanjiByCommands = false; // the mode FS & and FS . last chose
    // Records the state as it is at the call, so the state must be updated first. A second change
    // at the same offset replaces the first, which leaves one entry for stateAt() to find there.
    auto change = [&](qint64 at) {
        if (!s.changes.isEmpty() && s.changes.last().offset == at)
            s.changes.last().state = state;
        else
            s.changes.append({ at, state });
    };
    for (const PrinterCommand &c : commands) {
        // Passed over whatever bytes they hold, so that an ESC inside a payload is not taken for a
        // selection.
        if (c.kind == PrinterCommand::Control || c.kind == PrinterCommand::Payload)
            continue;
        const int b0 = byteAt(bytes, c.offset);
        const int b1 = byteAt(bytes, c.offset + 1);
        const qint64 after = c.offset + c.length;
        // Only the state starts afresh; pages and counts go on, as they describe the whole stream.
        if (c.kind == PrinterCommand::Init) {
            // Initialising restores the power-on table and leaves kanji mode.
            state = State();
            kanjiByCommands = false;
            change(after);
            continue;
        }
        if (b0 != ESC && b0 != FS)
            continue;
        const int table = selectedTable(bytes, c, star);
        if (table >= 0) {
            selectTable(s, indexOfTable, state, table, c.offset, star);
            change(after);
            continue;
        }
        if (b0 == ESC && b1 == 'R' && c.length >= 3) {
            // No change is recorded, because State does not hold the character set.
            countCharacterSet(s, byteAt(bytes, c.offset + 2), c.offset, star);
            continue;
        }
        const std::optional<bool> kanji =
                star ? readStarKanji(s, bytes, c) : readEscPosKanji(s, bytes, c);
        if (kanji) {
            // Remembered apart from state.kanji, which the Shift JIS code system may force to
            // true.
            kanjiByCommands = *kanji;
            // switchKanji() runs before change() is entered, so the record holds the new state.
            change(switchKanji(s, state, *kanji, c, star));
        } else if (selectKanjiSystem(state, bytes, c, star, kanjiByCommands)) {
            change(after);
        }
    }
    return s;
}

// With changes at 3 and 40, offset 39 gets the state of 3 and offset 40 already that of 40.
CodePageSelections::State CodePageSelections::stateAt(qint64 offset) const
{
    // The last change at or before the offset.
    auto it = std::upper_bound(changes.cbegin(), changes.cend(), offset,
                               [](qint64 at, const Change &c) { return at < c.offset; });
    // Before the first change the power-on defaults hold: no table selected, kanji off.
    if (it == changes.cbegin())
        return State();
    return (it - 1)->state;
}

int CodePageSelections::mainPage() const
{
    int best = -1;
    for (int i = 0; i < pages.size(); ++i) {
        // A strict comparison, so on equal counts the table selected first wins: counts 3, 5, 5
        // give index 1.
        if (best < 0 || pages.at(i).count > pages.at(best).count)
            best = i;
    }
    return best;
}

QString CodePageSelections::pagesText() const
{
    QStringList parts;
    for (const Page &p : pages) {
        // The one-time form is a text of its own, so that translators need not fit a number into
        // it. Larger counts are written with the locale's digit grouping.
        parts << (p.count == 1
                          ? QCoreApplication::translate("CodePageSelections", "%1 (%2) once")
                                    .arg(p.name, p.command)
                          : QCoreApplication::translate("CodePageSelections", "%1 (%2) %3 times")
                                    .arg(p.name, p.command, QLocale().toString(p.count)));
    }
    return parts.join(QStringLiteral(", "));
}

QString CodePageSelections::summary() const
{
    // Uses the same translation context as pagesText(), whose result goes into the first sentence.
    auto tr = [](const char *text) {
        return QCoreApplication::translate("CodePageSelections", text);
    };
    auto times = [&](int n) {
        return n == 1 ? tr("once") : tr("%1 times").arg(QLocale().toString(n));
    };
    QStringList parts;
    if (!pages.isEmpty())
        parts << tr("The stream selects the code tables %1.").arg(pagesText());
    // A switch count above zero means that at least one offset was stored, so the value at index 0
    // is a real position.
    if (switches > 0) {
        parts << tr("It switches from one to another %1, first at byte %2.")
                         .arg(times(switches), QLocale().toString(switchOffsets.value(0)));
    }
    for (const Page &set : characterSets) {
        parts << tr("It selects the %1 character set (%2) %3.")
                         .arg(set.name, set.command, times(set.count));
    }
    // Depends on commands that turn the mode on: a stream that only sends FS C 1, or only turns
    // kanji off, gets no sentence here. The system is left out where no command named it.
    if (kanjiOn > 0) {
        parts << (kanjiSystem.isEmpty()
                          ? tr("It turns kanji mode on (%1) %2.").arg(kanjiCommand, times(kanjiOn))
                          : tr("It turns %1 kanji mode on (%2) %3.")
                                    .arg(kanjiSystem, kanjiCommand, times(kanjiOn)));
    }
    // With nothing collected this joins to an empty string.
    return parts.join(QLatin1Char(' '));
}
