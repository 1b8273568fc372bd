/*
 * Turns deck files of four formats into rows for the main deck and sideboard, a deck name,
 * messages and a security code. LoadDeckFile chooses the format by suffix, applies the file
 * limits, runs one loader, then applies the card limit and adds notes on unknown cards and empty
 * decks. The loaders build a local TDeckContents and assign it to the caller's at the very end, so
 * a failed load leaves the caller's deck as it was. Card rows pass AcceptableDeckRow before they
 * are kept, and the security code has to match the rows that remain.
 */
#include "DeckReaders.h"

#include "CardDatabase.h"
#include "DeckLimits.h"
#include "DeckNotes.h"
#include "OldDeckProcesses.h"
#include "core/CardRules.h"
#include "core/Strings.h"
#include "platform/Compat.h"

#include <QFileInfo>
#include <QXmlStreamReader>

#include <algorithm>
#include <utility>

namespace {

// The comment line the outside program writes at the top of its files.
const QString kMagicWorkstationAddress = QStringLiteral("magicworkstation.com");

// Set codes as the file writes them, with the code used here; "" means there is none.
// MagicWorkstationSetCode goes on through the table after a match, so no right-hand code may also
// stand on the left of a later pair, or one code would be replaced twice. The pairs that occur
// more than once are identical, which makes their order harmless.
const std::pair<const char *, const char *> kMagicWorkstationSets[] = {
    {"CNF", "CON"}, {"4E", "4ED"}, {"5E", "5ED"}, {"6E", "6ED"}, {"7E", "7ED"},  {"8E", "8ED"}, {"9E", "9ED"},
    {"A", "LEA"},   {"AL", "ALL"}, {"AN", "ARN"}, {"AP", "APC"}, {"AN", "ARN"},  {"AQ", "ATQ"}, {"ARE", ""},
    {"AT", ""},     {"B", "LEB"},  {"BD", ""},    {"BIN", ""},   {"CFX", "CON"}, {"CH", "CHR"}, {"B", "LEB"},
    {"CS", "CSP"},  {"B", "LEB"},  {"CST", ""},   {"CVP", ""},   {"DK", "DRK"},  {"DM", ""},    {"DPA", ""},
    {"DPB", ""},    {"DS", "DST"}, {"EX", "EXO"}, {"FBP", ""},   {"FD", "5FD"},  {"FE", "FEM"}, {"FNM", ""},
    {"GP", "GPT"},  {"GTW", ""},   {"H09", ""},   {"HL", "HML"}, {"HOP", ""},    {"I2P", ""},   {"IA", "ICE"},
    {"IN", "INV"},  {"JGC", ""},   {"JU", "JUD"}, {"JUN", ""},   {"FE", "FEM"},  {"LE", "LGN"}, {"LG", "LEG"},
    {"LND", ""},    {"MGD", ""},   {"MI", "MIR"}, {"MM", "MMQ"}, {"MPR", ""},    {"MR", "MRD"}, {"NE", "NMS"},
    {"OD", "ODY"},  {"ON", "ONS"}, {"P2", "P02"}, {"P3", "PTK"}, {"PRE", ""},    {"PS", "PLS"}, {"PT", "POR"},
    {"PTR", ""},    {"PY", "PCY"}, {"R", "3ED"},  {"REL", ""},   {"SC", "SCG"},  {"SH", "STH"}, {"ST", "S99"},
    {"STO", ""},    {"SUM", ""},   {"TE", "TMP"}, {"TO", "TOR"}, {"TSB", "TSP"}, {"U", "2ED"},  {"UD", "UDS"},
    {"UG", "UGL"},  {"UL", "ULG"}, {"US", "USG"}, {"VI", "VIS"}, {"WL", "WTH"},  {"CUB", ""},
};
static_assert(std::size(kMagicWorkstationSets) == 83);

// Works from the rows as they stand, so it must run after the last row has been added or left out.
bool setSecurityCode(TDeckContents &deck, QString &error) {
    return GetSecurityCodeFromRows(deck.MainRows, deck.SideRows, deck.SecurityCode, &error);
}

// Characters at which ClearField stops cutting from the front of a line. Blanks, tabs, dashes and
// opening brackets are not among them; the slash is, so a line starting with "//" keeps its
// comment mark.
bool keptInClearField(QChar c) {
    const char16_t u = c.unicode();
    return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '{' || u == '"' ||
           u == '?' || u == '!' || u == '/' || u == '\\' || u == ':' || u == '*' || u >= 128;
}

// Other programs name the side zone either way.
bool isSideZone(const QString &zone) {
    return zone == QLatin1String("side") || zone == QLatin1String("sideboard");
}

QString firstSet(const TGameFolder &folder, const QString &name) {
    // Cuts the Sets field after three characters, which gives the first set listed when its code
    // is three long.
    return GetCardInfo(folder, name, QStringLiteral("Sets")).left(3);
}

QString lineNumber(qsizetype index) {
    return QStringLiteral("Line %1").arg(index + 1);
}

// The text of the element just started, its children's text among it, as
// readElementText(IncludeChildElements) gives it but read in a loop: that
// one recurses once per level, and a deck nested a few hundred thousand
// deep ran the stack out. depth: the element's own. False, with the line,
// when the elements nest deeper than any deck's; the reader's own errors are
// left for the caller.
bool elementText(QXmlStreamReader &xml, int depth, QString &text, QString &error) {
    // Counts the child elements now open. In <a>x<b>y</b>z</a>, entered after <a>, it goes to 1 at
    // <b> and back to 0 at </b>; the end tag met at 0 is the element's own, and text is then
    // "xyz".
    int inner = 0;
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::StartElement:
            // Depth is measured from the root, not from this element: at depth 2, fourteen open
            // levels inside reach the limit of 16 and the fifteenth is refused.
            if (depth + ++inner > MaxDeckXmlDepth) {
                error = DeckNestingProblem(xml.lineNumber());
                return false;
            }
            break;
        case QXmlStreamReader::EndElement:
            if (inner-- == 0)
                return true;
            break;
        case QXmlStreamReader::Characters:
        case QXmlStreamReader::EntityReference:
            text += xml.text();
            break;
        default:
            break;
        }
    }
    // Reached when the XML breaks off or is malformed inside the element. The caller's own loop
    // then ends too, and its hasError() test reports the reason.
    return true;
}

} // namespace

bool ReadDeckText(const QString &path, QStringList &lines, QString &error) {
    QByteArray bytes;
    if (!ReadDeckFileBytes(path, bytes, error))
        return false;
    // The raw bytes are judged before they are decoded and split. On success this also leaves
    // error empty.
    error = DeckTextProblem(bytes);
    if (!error.isEmpty())
        return false;
    lines = SplitLines(DecodeText(bytes));
    return true;
}

bool AcceptableDeckRow(const TDeckRow &row, const QString &path, const QString &where, QStringList &messages) {
    // Comment rows hold free text, so the rules for card names and set codes are not applied to
    // them.
    if (row.Code == QLatin1String("CM"))
        return true;
    const QString problem = DeckRowProblem(row);
    if (problem.isEmpty())
        return true;
    messages.append(QStringLiteral("%1 of %2 (\"%3\"): %4; the card was left out of the deck.")
                        .arg(where, QFileInfo(path).fileName(), ShownDeckText(row.Name), problem));
    return false;
}

QString DeckRowProblem(const TDeckRow &row) {
    // The set code is looked at after the name has passed, so a row wrong in both is reported for
    // its name.
    QString problem = CardNameProblem(row.Name);
    if (problem.isEmpty())
        problem = SetCodeProblem(row.SetCode);
    return problem;
}

TDeckFileFormat DeckFileFormat(const QString &path) {
    const QString suffix = QFileInfo(path).suffix();
    // Letter case does not matter, so "Burn.COD" is read as .cod. A file with no suffix, or one
    // not listed here, falls through to the old format.
    auto is = [&suffix](const char *ext) { return suffix.compare(QLatin1String(ext), Qt::CaseInsensitive) == 0; };
    if (is("deck") || is("csv"))
        return TDeckFileFormat::Tessarolde2;
    if (is("mwDeck"))
        return TDeckFileFormat::MagicWorkstation;
    if (is("cod"))
        return TDeckFileFormat::Cockatrice;
    return TDeckFileFormat::Old;
}

bool LoadDeckFile(const TGameFolder &folder, const QString &path, TDeckContents &deck, QString &error,
                  QString *refusal) {
    const TDeckFileFormat format = DeckFileFormat(path);
    // The limits first: a file past one is not read further, let alone built.
    auto refuse = [&](const QString &reason) {
        error = reason;
        // Filled for a broken limit alone. When a loader fails, error is set and refusal stays
        // untouched, so a caller can tell the two cases apart.
        if (refusal)
            *refusal = reason;
        return false;
    };
    // This pass reads the file for its limits and keeps nothing; the loader below reads it again
    // from the path.
    if (const QString problem = DeckFileProblem(path, format == TDeckFileFormat::Cockatrice); !problem.isEmpty())
        return refuse(problem);
    TDeckContents read;
    bool loaded = false;
    switch (format) {
    case TDeckFileFormat::Tessarolde2:
        loaded = LoadTessarolde2Deck(path, read, error);
        break;
    case TDeckFileFormat::MagicWorkstation:
        loaded = LoadMagicWorkstationDeck(folder, path, read, error);
        break;
    case TDeckFileFormat::Cockatrice:
        loaded = LoadCockatriceDeck(folder, path, read, error);
        break;
    case TDeckFileFormat::Old:
        loaded = LoadDeck(folder, path, read, error);
        break;
    }
    if (!loaded)
        return false;
    // Main deck and sideboard are judged together, since the card limit covers what the whole deck
    // puts on the table.
    const QList<TDeckRow> rows = read.MainRows + read.SideRows;
    if (const QString problem = DeckCardsProblem(rows); !problem.isEmpty())
        return refuse(problem);
    // The .mwDeck and .cod readers keep unknown cards as comments and say
    // so; the other two put them in the deck, where they show blank.
    if (format == TDeckFileFormat::Tessarolde2 || format == TDeckFileFormat::Old)
        read.Messages.append(
            UnknownCardsNote(path, folder.GameName, UnknownCards(folder, rows), TUnknownCardFate::BlankOnTable));
    read.Messages.append(EmptyDeckNote(path, rows));
    // The note functions return "" when they have nothing to say; those entries go here, so what
    // remains in Messages is text to show.
    read.Messages.removeAll(QString());
    deck = read;
    return true;
}

TDeckRow Tessarolde2Row(const QString &line) {
    const QStringList cells = ReadCommaText(line);
    TDeckRow row;
    // Cells are taken by position. A short line leaves the remaining fields empty, and cells after
    // the fourth are ignored.
    for (int i = 0; i < 4 && i < cells.size(); ++i)
        row.SetCell(i, cells[i]);
    return row;
}

bool LoadTessarolde2Deck(const QString &path, TDeckContents &deck, QString &error) {
    QStringList lines;
    if (!ReadDeckText(path, lines, error))
        return false;
    TDeckContents read;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const TDeckRow row = Tessarolde2Row(lines[i]);
        // The export header is skipped on the first line alone; the same text further down is
        // treated like other rows.
        if (i == 0 && row == ExportHeaderRow())
            continue;
        // A name row sets DeckName and goes into neither list. HasDeckName is kept apart from the
        // text, so a deck named "" differs from one with no name row.
        if (IsDeckNameRow(row, &read.DeckName)) {
            read.HasDeckName = true;
            continue;
        }
        // A refused row leaves a message with its line number and is missing from both lists, and
        // so from the security code worked out below.
        if (AcceptableDeckRow(row, path, lineNumber(i), read.Messages))
            (lines[i].startsWith(QLatin1String("SB")) ? read.SideRows : read.MainRows).append(row);
    }
    if (!setSecurityCode(read, error))
        return false;
    deck = read;
    return true;
}

QString ClearField(const QString &line) {
    static const char *const labels[] = {
        "Name:", "Cost:", "Type:", "Pow/Tgh:", "Rules Text:", "Set/Rarity:", "Transform:"};
    QString s = line;
    for (const char *label : labels)
        s = Replace(QLatin1String(label), QString(), s);
    qsizetype drop = 0;
    // At least one character stays, even one that would be cut: "  4 Forest" becomes "4 Forest",
    // while three blanks become one. An empty line stays empty, because its size is not above 1.
    while (s.size() - drop > 1 && !keptInClearField(s[drop]))
        ++drop;
    return s.mid(drop);
}

QString MagicWorkstationSetCode(const QString &code) {
    QString set = code;
    for (const auto &[from, to] : kMagicWorkstationSets)
        if (set == QLatin1String(from))
            set = QLatin1String(to);
    return set;
}

// Takes one line apart by 1-based positions, where 0 means not found. "SB: 2 [4E] Lightning Bolt
// (1)" loses its marker and leading blank, then gives quantity "2", set "4E" turned into "4ED",
// and the name "Lightning Bolt". The database lookups at the end decide whether it counts as a
// known card.
TMagicWorkstationLine ParseMagicWorkstationLine(const TGameFolder &folder, const QString &line) {
    TMagicWorkstationLine r;
    QString s = ClearField(line);
    if (s.contains(QLatin1String("SB:"))) {
        // The marker goes with or without the blank that normally follows it.
        s.remove(QLatin1String("SB:"));
        r.Sideboard = true;
    }
    // Taking out "SB:" can leave a blank in front, and the quantity is read up to the first blank,
    // so the line is cleared a second time.
    s = ClearField(s);
    r.Cleaned = s;
    const int blank = Pos(QStringLiteral(" "), s);
    r.Quantity = blank > 0 ? Copy(s, 1, blank - 1) : QString();
    const int slashes = Pos(QStringLiteral("//"), s);
    if (slashes > 0) {
        r.Comment = Copy(s, slashes + 2, int(s.size()));
        // With the comment emptied, a line that is no known card makes no row at all: the "//"
        // still in Cleaned also keeps it from counting as an unknown card.
        if (r.Comment.contains(kMagicWorkstationAddress, Qt::CaseInsensitive))
            r.Comment.clear();
    }
    const int close = Pos(QStringLiteral("]"), s);
    // With a set in brackets the name starts two places after "]", past the bracket and its blank.
    // Without one it starts after the first blank, so "4 Forest" gives "Forest"; a line with no
    // blank is taken whole, since blank is then 0.
    QString name = close > 0 ? Copy(s, close + 2, int(s.size())) : Copy(s, blank + 1, int(s.size()));
    if (name.endsWith(QLatin1Char(')'))) // art variant "(2)" after a blank
        name = Copy(name, 1, Pos(QStringLiteral("("), name) - 2);
    name = ClearField(name);
    const int open = Pos(QStringLiteral("["), s);
    if (open > 0 && close > 0)
        r.SetCode = MagicWorkstationSetCode(Copy(s, open + 1, close - open - 1));
    // Covers a line with no brackets as well as a code the table maps to "".
    if (r.SetCode.isEmpty())
        r.SetCode = firstSet(folder, name);
    const int slash = Pos(QStringLiteral("/"), name);
    // The full name is preferred. If the database has no "Fire/Ice" but has "Fire", the part
    // before the slash is used; a name found in neither form stays whole, so the message shows it
    // as written.
    if (slash > 0 && !CardFileExists(folder, name) && CardFileExists(folder, Copy(name, 1, slash - 1)))
        name = Copy(name, 1, slash - 1);
    r.Name = name;
    r.Known = !name.isEmpty() && CardFileExists(folder, name);
    // Lines with a "//" are left out even when their comment was emptied, so a comment is not
    // reported as a missing card.
    r.UnknownCard = !r.Known && r.Comment.isEmpty() && !r.Cleaned.contains(QLatin1String("//")) && !name.isEmpty();
    return r;
}

bool LoadMagicWorkstationDeck(const TGameFolder &folder, const QString &path, TDeckContents &deck, QString &error) {
    QStringList lines;
    if (!ReadDeckText(path, lines, error))
        return false;
    TDeckContents read;
    QStringList unknown;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const TMagicWorkstationLine parsed = ParseMagicWorkstationLine(folder, lines[i]);
        // Collects names for the single note after the loop, each once; the comment rows below are
        // still added for every line that names the card.
        if (parsed.UnknownCard && !unknown.contains(parsed.Name))
            unknown.append(parsed.Name);
        // Known cards come before comments because a split name such as "Fire//Ice" also leaves
        // "Ice" in Comment; with the tests swapped, that card would turn into a comment row.
        if (parsed.Known) {
            const TDeckRow row{parsed.Sideboard ? QStringLiteral("SB") : QStringLiteral("MD"), parsed.Quantity,
                               parsed.Name, parsed.SetCode};
            if (AcceptableDeckRow(row, path, lineNumber(i), read.Messages))
                (parsed.Sideboard ? read.SideRows : read.MainRows).append(row);
        } else if (!parsed.Comment.isEmpty()) {
            // Comments go to the main rows even when their line was marked for the sideboard.
            read.MainRows.append(TDeckRow::Comment(parsed.Comment));
        } else if (parsed.UnknownCard) {
            // A card the database lacks stays visible as a comment.
            read.MainRows.append(
                TDeckRow::Comment((parsed.Sideboard ? QStringLiteral("SB: ") : QString()) + parsed.Cleaned));
        }
    }
    const QString note = UnknownCardsNote(path, folder.GameName, unknown, TUnknownCardFate::CommentRow);
    if (!note.isEmpty())
        read.Messages.append(note);
    if (!setSecurityCode(read, error))
        return false;
    deck = read;
    return true;
}

// Reads the XML in one forward pass. rows, deckName and messages are written after the whole file
// has been accepted, so on failure the caller gets error alone. depth must equal the number of
// open elements at each start tag, which is why both this loop and textOf lower it.
bool ReadCockatriceRows(const TGameFolder &folder, const QString &path, QList<TDeckRow> &rows, QString &deckName,
                        QStringList &messages, QString &error) {
    QByteArray content;
    if (!ReadDeckFileBytes(path, content, error))
        return false;
    QXmlStreamReader xml(content);
    QList<TDeckRow> read;
    QStringList notes;
    QStringList unknown;
    QList<std::pair<QString, QStringList>> otherZones; // zone, its cards
    QString title;
    QString zone;
    bool inZone = false;
    bool sawRoot = false;
    int depth = 0;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement) {
            if (xml.isEndElement()) {
                --depth;
                // Ends the zone, so a card after </zone> belongs to none, although zone still
                // holds the old name; tests on zone must therefore look at inZone too.
                if (xml.name() == QLatin1String("zone"))
                    inZone = false;
            }
            continue;
        }
        if (++depth > MaxDeckXmlDepth) {
            error = DeckNestingProblem(xml.lineNumber());
            return false;
        }
        // Tested before the element can add a row, so read does not grow past MaxDeckRows through
        // cards or zones; comment lines have their own count below.
        if (read.size() >= MaxDeckRows) {
            error = DeckRowsProblem(xml.lineNumber());
            return false;
        }
        // A view into the reader's data, good until the next read; the branches that read on do so
        // after the tag has been compared.
        const auto tag = xml.name();
        // An element's end is read with its text.
        auto textOf = [&](QString &text) { return elementText(xml, depth--, text, error); };
        // The first element must be the Cockatrice root. Other XML is refused here at once and not
        // read as a deck without cards.
        if (!sawRoot) {
            if (tag != QLatin1String("cockatrice_deck")) {
                error = QStringLiteral("it is no Cockatrice deck (line %1)").arg(xml.lineNumber());
                return false;
            }
            sawRoot = true;
        } else if (tag == QLatin1String("deckname")) {
            // A second <deckname> replaces the first instead of being joined to it. For one at
            // depth 2, textOf passes 2 and lowers depth to 1, as the loop would at the end tag it
            // no longer sees.
            title.clear();
            if (!textOf(title))
                return false;
        } else if (tag == QLatin1String("comments")) {
            QString text;
            if (!textOf(text))
                return false;
            // Counted before they are made: a line ends at a CR or an LF.
            if (read.size() + text.count(u'\n') + text.count(u'\r') > MaxDeckRows) {
                error = DeckRowsProblem(xml.lineNumber());
                return false;
            }
            const QStringList comment = SplitLines(text);
            // Blank lines make no row, though the count above includes them.
            for (const QString &line : comment)
                if (!line.isEmpty())
                    read.append(TDeckRow::Comment(line));
        } else if (tag == QLatin1String("zone")) {
            zone = xml.attributes().value(QLatin1String("name")).toString();
            inZone = true;
            // The main and side zones show in the row codes; another zone gets a marker row, such
            // as "zone name=tokens", ahead of its cards.
            if (zone != QLatin1String("main") && !isSideZone(zone))
                read.append(TDeckRow::Comment(QStringLiteral("zone name=") + zone));
        } else if (tag == QLatin1String("card")) {
            const auto attributes = xml.attributes();
            const QString name = attributes.value(QLatin1String("name")).toString();
            // A card with no number attribute counts as one copy; an attribute that is present is
            // taken as written, even when empty.
            const QString quantity = attributes.hasAttribute(QLatin1String("number"))
                                         ? attributes.value(QLatin1String("number")).toString()
                                         : QStringLiteral("1");
            const bool side = inZone && isSideZone(zone);
            const bool deckZone = inZone && (side || zone == QLatin1String("main"));
            if (deckZone && !name.isEmpty() && CardFileExists(folder, name)) {
                const TDeckRow row{side ? QStringLiteral("SB") : QStringLiteral("MD"), quantity, name,
                                   firstSet(folder, name)};
                if (AcceptableDeckRow(row, path, QStringLiteral("Line %1").arg(xml.lineNumber()), notes))
                    read.append(row);
                // Also reached when the row was refused: its message is then the sole trace, and
                // no comment row is made for it.
                continue;
            }
            // Unknown cards and cards of other zones (tokens) stay visible
            // without entering the deck.
            read.append(TDeckRow::Comment(QStringLiteral("card number=%1 name=%2").arg(quantity, name)));
            if (deckZone) {
                if (!name.isEmpty() && !unknown.contains(name))
                    unknown.append(name);
            } else {
                // Cards outside a zone are gathered under "(none)", so their note has a zone to
                // name.
                const QString where = inZone ? zone : QStringLiteral("(none)");
                auto other = std::find_if(otherZones.begin(), otherZones.end(),
                                          [&where](const auto &entry) { return entry.first == where; });
                // A list searched in order, not a map, keeps the notes in the order the zones
                // appear. insert() can move the entries, so the iterator it returns replaces the
                // old one.
                if (other == otherZones.end())
                    other = otherZones.insert(otherZones.end(), {where, {}});
                if (!other->second.contains(name))
                    other->second.append(name);
            }
        }
    }
    // A file that ends early is called cut short if its root was seen, otherwise "no deck found".
    // Malformed XML and the remaining reader errors carry the reader's own words, shortened by
    // ShownDeckText since they may quote the file.
    if (xml.hasError() || !sawRoot) {
        QString reason = QStringLiteral("no deck found");
        if (xml.error() == QXmlStreamReader::PrematureEndOfDocumentError && sawRoot)
            reason = QStringLiteral("the file ends before the deck does; it may have been cut short");
        else if (xml.error() == QXmlStreamReader::NotWellFormedError)
            reason = QStringLiteral("it is no well-formed XML (%1)").arg(ShownDeckText(xml.errorString()));
        else if (xml.hasError() && xml.error() != QXmlStreamReader::PrematureEndOfDocumentError)
            reason = ShownDeckText(xml.errorString());
        error = QStringLiteral("%1 (line %2)").arg(reason).arg(xml.lineNumber());
        return false;
    }
    notes.append(UnknownCardsNote(path, folder.GameName, unknown, TUnknownCardFate::CommentRow));
    for (const auto &[zoneName, names] : otherZones)
        notes.append(OtherZoneNote(path, zoneName, names));
    notes.removeAll(QString());
    messages += notes;
    rows = read;
    deckName = title;
    return true;
}

bool LoadCockatriceDeck(const TGameFolder &folder, const QString &path, TDeckContents &deck, QString &error) {
    QList<TDeckRow> rows;
    TDeckContents read;
    read.HasDeckName = true; // empty when the file names no deck
    if (!ReadCockatriceRows(folder, path, rows, read.DeckName, read.Messages, error)) {
        // ReadCockatriceRows leaves a bare reason with no full stop; here it becomes a sentence
        // with the path.
        error = QStringLiteral("Error in reading deck %1: %2.").arg(path, error);
        return false;
    }
    // Rows were gathered in file order; this splits them, and comment rows go with the main deck.
    for (const TDeckRow &row : rows)
        (row.Code == QLatin1String("SB") ? read.SideRows : read.MainRows).append(row);
    if (!setSecurityCode(read, error))
        return false;
    deck = read;
    return true;
}

bool LoadDeck(const TGameFolder &folder, const QString &path, TDeckContents &deck, QString &error) {
    OldDeck old;
    if (!old.LoadFromFile(path, &error))
        return false;
    TDeckContents read;
    // Taken from the whole file as loaded, not from the rows kept. Cards left out are subtracted
    // one by one in kept below, so both places must use the same terms and weights.
    read.SecurityCode = GetSecurityCode(old);
    auto setOf = [&](const TDeckLine &line) {
        QString message;
        const QString set = ByteToSet(folder, line.Expansion, line.Text, &message);
        // Many lines can share one set problem, so the same message is added once.
        if (!message.isEmpty() && !read.Messages.contains(message))
            read.Messages.append(message);
        return set;
    };
    // Lines of the old deck are numbered from 1, the last one included.
    for (int i = 1; i <= old.GetLinesCount(); ++i) {
        const TDeckLine &line = old.GetLines(i);
        // A card left out leaves the code too, as it does in the other formats.
        auto kept = [&](const QString &code, bool side) {
            const QString where = QStringLiteral("%1 %2").arg(old.Records ? "Record" : "Line").arg(line.Source);
            // The row is checked twice. With no set yet, the first check judges the name, and
            // setOf looks the set up after that has passed; the second judges the set code found.
            // A failure at either leaves one message and goes on to the subtraction.
            TDeckRow row{code, QString::number(line.Qty), line.Text, QString()};
            if (AcceptableDeckRow(row, path, where, read.Messages)) {
                row.SetCode = setOf(line);
                if (AcceptableDeckRow(row, path, where, read.Messages)) {
                    (side ? read.SideRows : read.MainRows).append(row);
                    return;
                }
            }
            // Unsigned arithmetic wraps where signed overflow would be undefined: a code of 5 less
            // a term of 7 gives 4294967294, which is -2 as qint32. The weight must be that of the
            // list the card would have joined.
            read.SecurityCode = qint32(quint32(read.SecurityCode) -
                                       SecurityCodeTerm(line.Text, line.Qty, side ? SideboardWeight : MainDeckWeight));
        };
        switch (line.LineType) {
        case dltCard: {
            // The name is checked before it is looked up.
            if (!CardNameProblem(line.Text).isEmpty()) {
                // The same check in kept refuses this row, which adds the message and takes its
                // term out of the code, so no type lookup is needed.
                kept(QStringLiteral("MD"), false);
                break;
            }
            // The database type picks the code: a Mission becomes "MI", a Dilemma "DI", anything
            // else "MD". All three join the main rows and count with the main deck's weight.
            const QString type = GetCardInfo(folder, line.Text, QStringLiteral("Type"));
            kept(type == QLatin1String("Mission")   ? QStringLiteral("MI")
                 : type == QLatin1String("Dilemma") ? QStringLiteral("DI")
                                                    : QStringLiteral("MD"),
                 false);
            break;
        }
        case dltSideboard:
            kept(QStringLiteral("SB"), true);
            break;
        case dltComment:
            read.MainRows.append(TDeckRow::Comment(line.Text));
            break;
        case dltDeckName:
            read.HasDeckName = true;
            // A later name line replaces an earlier one.
            read.DeckName = line.Text;
            break;
        default:
            break;
        }
    }
    deck = read;
    return true;
}
