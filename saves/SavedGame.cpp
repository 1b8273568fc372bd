/*
 * Turns a game into lines of text, enciphers them one by one and then as a whole, and reads such a
 * file back with every value checked. SavedGameLines and ParseSavedGame walk the same order
 * (codes, phase, chat, turn, players, "END", optional lines), so a change to one needs the same
 * change in the other. WriteSaveJob runs the way out to the disk and ReadSavedGameFile the way in.
 * The functions at the end work on a game already read: they change its seat, collect its token
 * cards and decide whether it may be loaded.
 */
#include "SavedGame.h"
#include "decks/CardDatabase.h"

#include "core/CardRules.h"
#include "core/Strings.h"
#include "platform/BoundedFile.h"
#include "platform/Cipher.h"
#include "platform/Compat.h"
#include "platform/PrivateFiles.h"
#include "session/GameSession.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <tuple>

namespace {

// Stands for a "|" inside a card's text, so that splitting a card line at "|" finds only the
// borders of fields: "a|b" is written as "a(%)b".
const QString PipeEscape = QStringLiteral("(%)");
// This line and "END" are written without enciphering, so the reader compares their raw bytes and
// needs no key to find them.
const QByteArray TabletopLine = "Tabletop";
const QByteArray EndLine = "END";

// --- The game's name: one enciphered line "Game|<name>" after "END".
const QString GameNameKey = QStringLiteral("Game|");

void appendGameNameLine(QList<QByteArray> &lines, const TSavedGame &game, const QByteArray &lineKey) {
    if (!game.GameName.isEmpty())
        lines.append(Encrypt((GameNameKey + game.GameName).toUtf8(), lineKey));
}

// Lines after "END" that are not the game's name belong to other readers.
bool readGameNameLine(const QList<QByteArray> &lines, qsizetype from, const QByteArray &lineKey, TSavedGame &game,
                      QString &error) {
    // The scan runs to the end of the file, so of several name lines the last one counts.
    for (qsizetype i = from; i < lines.size(); ++i) {
        const QString text = QString::fromUtf8(Decrypt(lines[i], lineKey));
        if (!text.startsWith(GameNameKey))
            continue;
        const QString name = text.mid(GameNameKey.size());
        // Unlike the other lines after "END", a damaged name fails the whole load; a file without
        // a name line loads with the name empty.
        if (name.isEmpty() || !BoundedText(name, 100, false) || !IsPlainName(name)) {
            error = "line " + QString::number(i + 1) + ", the game's name, is damaged";
            return false;
        }
        game.GameName = name;
    }
    return true;
}
// --- end of the game's name

// --- The game session: one enciphered line "Session|<identity>|<secret>"
// after "END".
const QString SessionKey = QStringLiteral("Session|");

void appendSessionLine(QList<QByteArray> &lines, const TSavedGame &game, const QByteArray &lineKey) {
    // Identity and secret are of use only as a pair: when either is empty, no line is written.
    if (!game.GameIdentity.isEmpty() && !game.SeatSecret.isEmpty())
        lines.append(Encrypt((SessionKey + game.GameIdentity + "|" + game.SeatSecret).toUtf8(), lineKey));
}

bool isSessionLine(const QByteArray &line, const QByteArray &lineKey) {
    return Decrypt(line, lineKey).startsWith(SessionKey.toUtf8());
}

// A session line that does not read is passed over: the game loads, and a
// table started again only cannot find its seat in it.
void readSessionLine(const QList<QByteArray> &lines, qsizetype from, const QByteArray &lineKey, TSavedGame &game) {
    for (qsizetype i = from; i < lines.size(); ++i) {
        const QString text = QString::fromUtf8(Decrypt(lines[i], lineKey));
        if (!text.startsWith(SessionKey))
            continue;
        const QStringList f = text.mid(SessionKey.size()).split('|');
        // Two hex digits per byte, and both fields must pass before either is taken, so a line
        // damaged in one half never leaves an identity with a foreign secret.
        if (f.size() == 2 && IsHexText(f[0], 2 * GameIdentityBytes, 2 * GameIdentityBytes) &&
            IsHexText(f[1], 2 * SeatSecretBytes, 2 * SeatSecretBytes)) {
            game.GameIdentity = f[0].toLatin1();
            game.SeatSecret = f[1].toLatin1();
        }
    }
}
// --- end of the game session

// --- The autosave's numbering: "Numbering|<epoch>|<peer epoch>|<sent>|
// <applied>|<journal mark>|" and one "Kept|<number>|<command>" per command
// the other table had not acknowledged, after "END".
const QByteArray NumberingKey = "Numbering|";
const QByteArray KeptKey = "Kept|";

// A game without an epoch has no numbering to take up, so neither the numbering line nor any kept
// command is written for it.
void appendNumberingLines(QList<QByteArray> &lines, const TSavedGame &game, const QByteArray &lineKey) {
    const TSessionState &n = game.Numbering;
    if (n.Epoch.isEmpty())
        return;
    // The closing "|" gives the line a sixth, empty field when it is split, which is why the
    // reader asks for six fields and not five.
    lines.append(Encrypt(NumberingKey + n.Epoch + "|" + n.PeerEpoch + "|" + QByteArray::number(n.Sent) + "|" +
                             QByteArray::number(n.Applied) + "|" + game.JournalMark + "|",
                         lineKey));
    for (const TKeptCommand &c : n.Kept)
        lines.append(Encrypt(KeptKey + QByteArray::number(c.Number) + "|" + c.Command, lineKey));
}

// Numbering that does not read is passed over: the game loads, and a table
// started again only cannot take its numbering up.
void readNumberingLines(const QList<QByteArray> &lines, qsizetype from, const QByteArray &lineKey, TSavedGame &game) {
    // Everything is gathered in locals and handed to the game only when every line has read well:
    // one damaged kept command discards the whole numbering, since a gap in the commands would be
    // worse than none.
    TSessionState n;
    QByteArray mark;
    bool damaged = false;
    for (qsizetype i = from; i < lines.size() && !damaged; ++i) {
        const QByteArray text = Decrypt(lines[i], lineKey);
        if (text.startsWith(NumberingKey)) {
            const QList<QByteArray> f = text.mid(NumberingKey.size()).split('|');
            // The first field needs at least one digit, while the peer epoch and the mark may be
            // empty. The size is tested first, so the fields are indexed only when all six are
            // there.
            damaged = f.size() != 6 || !IsHexText(QString::fromLatin1(f[0]), 1, 64) ||
                      !IsHexText(QString::fromLatin1(f[1]), 0, 64) || !TryStrToInt(QString::fromLatin1(f[2]), n.Sent) ||
                      !TryStrToInt(QString::fromLatin1(f[3]), n.Applied) || n.Sent < 0 || n.Applied < 0 ||
                      !IsHexText(QString::fromLatin1(f[4]), 0, 64);
            // value() gives an empty text for a field that is missing, so these lines hold even
            // for a short line; the loop then ends on damaged.
            n.Epoch = f.value(0);
            n.PeerEpoch = f.value(1);
            mark = f.value(4);
        } else if (text.startsWith(KeptKey)) {
            const QByteArray rest = text.mid(KeptKey.size());
            const qsizetype bar = rest.indexOf('|');
            TKeptCommand c;
            // Only the first "|" separates, so a command may hold more of them: "Kept|12|A|B"
            // gives number 12 and command "A|B". A bar at 0 means an empty number, and -1 means no
            // bar at all.
            damaged = bar <= 0 || !TryStrToInt(QString::fromLatin1(rest.left(bar)), c.Number) || c.Number < 1;
            c.Command = rest.mid(bar + 1);
            n.Kept.append(c);
        }
    }
    // Kept commands without a numbering line before or after them leave the epoch empty and are
    // dropped here too.
    if (damaged || n.Epoch.isEmpty())
        return;
    game.Numbering = n;
    game.JournalMark = mark;
}
// --- end of the autosave's numbering
// --- The game's route: one enciphered line "Route|<kind>|<address>|<port>"
// after "END", so that a table started again finds the other table where it
// played it ("host": it listened on the port; "dial": it dialled the
// address and port; "relay": through the central server).
const QString RouteKey = QStringLiteral("Route|");

void appendRouteLine(QList<QByteArray> &lines, const TSavedGame &game, const QByteArray &lineKey) {
    // The kind of route decides: without it, an address or port in the game is not written.
    if (!game.Route.isEmpty())
        lines.append(
            Encrypt((RouteKey + game.Route + "|" + game.RouteAddress + "|" + QString::number(game.RoutePort)).toUtf8(),
                    lineKey));
}

// A route line that does not read is passed over, as a session line is.
void readRouteLine(const QList<QByteArray> &lines, qsizetype from, const QByteArray &lineKey, TSavedGame &game) {
    for (qsizetype i = from; i < lines.size(); ++i) {
        const QString text = QString::fromUtf8(Decrypt(lines[i], lineKey));
        if (!text.startsWith(RouteKey))
            continue;
        const QStringList f = text.mid(RouteKey.size()).split('|');
        bool number = false;
        // A missing third field reads as an empty text, which is no number, so a short line is
        // refused below without being indexed past its end.
        const uint port = f.value(2).toUInt(&number);
        if (f.size() != 3 || !QStringList{"host", "dial", "relay"}.contains(f[0]) || !number || port > 65535 ||
            !BoundedText(f[1], 255, false))
            continue;
        // All three are set together from one line that passed; a later good line replaces an
        // earlier one.
        game.Route = f[0];
        game.RouteAddress = f[1];
        game.RoutePort = quint16(port);
    }
}
// --- end of the game's route

QString escapeField(const QString &text) {
    return Replace(QStringLiteral("|"), PipeEscape, text);
}

QString unescapeField(QStringView text) {
    if (!text.contains(PipeEscape))
        return text.toString();
    return Replace(PipeEscape, QStringLiteral("|"), text.toString());
}

// A number as the writer puts it: an optional "-" and at most nine digits.
bool plainDecimal(QStringView text, qint32 &out) {
    const qsizetype from = !text.isEmpty() && text[0] == u'-' ? 1 : 0;
    // Nine digits at most keep the sum below within 999999999, far from the limit of qint32, so
    // the loop needs no overflow check. An empty text and a lone "-" have no digits and are
    // refused here.
    if (text.size() == from || text.size() - from > 9)
        return false;
    qint32 value = 0;
    for (qsizetype i = from; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            return false;
        value = value * 10 + (c - u'0');
    }
    // The result is set only on success. For "-42" the loop starts behind the sign, builds 4 and
    // then 42, and the sign is put back here.
    out = from ? -value : value;
    return true;
}

// Reads the lines one by one, deciphering where the format says so.
class TLineReader {
public:
    // Keeps a reference to the lines, not a copy: the list must outlive the reader.
    TLineReader(const QList<QByteArray> &lines, const QByteArray &key) : lines_(lines), key_(key) {}

    bool atEnd() const { return next_ >= lines_.size(); }
    // The index of the next line, which is also the number, counted from 1, of the line just read.
    // Error messages use it in the second sense, and ParseSavedGame uses it in the first to find
    // where the lines after "END" begin.
    int lineNumber() const { return next_; }
    // Looks without moving on; the caller must have asked atEnd first.
    const QByteArray &peekRaw() const { return lines_[next_]; }

    bool raw(QByteArray &out, QString &error) {
        if (atEnd()) {
            // Nothing was read, so the line that is missing is the next one, counted from 1: hence
            // the + 1 that the other messages go without.
            error = "the file ends early (line " + QString::number(next_ + 1) + " is missing)";
            return false;
        }
        out = lines_[next_++];
        return true;
    }
    bool text(QString &out, QString &error) {
        QByteArray line;
        if (!raw(line, error))
            return false;
        out = QString::fromUtf8(Decrypt(line, key_));
        return true;
    }
    bool number(qint32 &out, QString &error, qint64 low = INT32_MIN, qint64 high = INT32_MAX) {
        QString t;
        if (!text(t, error))
            return false;
        if (!TryStrToInt(t, out) || out < low || out > high) {
            error = "line " + QString::number(next_) + " holds no number in the expected range";
            return false;
        }
        return true;
    }
    bool flag(bool &out, QString &error) {
        QString t;
        if (!text(t, error))
            return false;
        try {
            // StrToBool throws on a text it cannot take. The exception ends here, so that callers
            // see every damage in the same way, as false with a reason.
            out = StrToBool(t);
        } catch (const EConvertError &) {
            error = "line " + QString::number(next_) + " holds no true/false value";
            return false;
        }
        return true;
    }

private:
    const QList<QByteArray> &lines_;
    QByteArray key_;
    int next_ = 0;
};

// The writer's own forms are read directly (a saved game holds thousands);
// anything else as the general conversions take it.
bool parseInt(QStringView text, qint32 &out, qint64 low = INT32_MIN, qint64 high = INT32_MAX) {
    // Ten digits, as in "2147483647", are too long for plainDecimal and go to TryStrToInt. The
    // range is tested after either way, so on false the value in out may already have changed and
    // must not be used.
    return (plainDecimal(text, out) || TryStrToInt(text.toString(), out)) && out >= low && out <= high;
}

bool parseBool(QStringView text, bool &out) {
    if (text == u"0" || text == u"-1") {
        // Of the two texts let through, only "-1" is two characters long, and it is the one that
        // means true.
        out = text.size() == 2;
        return true;
    }
    try {
        out = StrToBool(text.toString());
    } catch (const EConvertError &) {
        return false;
    }
    return true;
}

// onTable: the cards of the zones read before, both players' together.
bool parseZone(TLineReader &in, qint32 d, TDeck &zone, qint64 &onTable, QString &error) {
    QString header;
    if (!in.text(header, error))
        return false;
    const QStringList h = header.split('|');
    // The heading reads "<place>|<tag>|<name>|<view>". The place is not compared with d: the order
    // in the file decides which zone this is, and the tag is kept as a value of its own.
    if (h.size() < 4 || !parseInt(h[1], zone.Tag, 0, ZoneCount - 1) || !BoundedText(h[2], MaxZoneNameLength, false) ||
        !BoundedText(h[3], MaxZoneNameLength, false)) {
        error = "the heading of zone " + QString::number(d) + " is damaged";
        return false;
    }
    zone.Name = h[2];
    zone.View = h[3];
    qint32 count = 0;
    if (!in.number(count, error, 0, MaxCardsPerZone))
        return false;
    // The total is tested before the cards are read or room is reserved for them, so a file with
    // too many is refused by its stated count. Band markers dropped below still count towards it.
    onTable += count;
    if (onTable > MaxCardsOnTable) {
        error = "the file holds more than " + QString::number(MaxCardsOnTable) +
                " cards, more than a table holds (zone " + QString::number(d) + ")";
        return false;
    }
    zone.Self.reserve(count);
    for (qint32 i = 0; i < count; ++i) {
        QString line;
        if (!in.text(line, error))
            return false;
        // A rubber band's marker that a save once took for a card: dropped,
        // so that the game loads without the phantom it showed.
        if (IsBandMarker(line.section('|', 0, 0)))
            continue;
        TCard card;
        if (!ParseCardLine(line, card, error)) {
            error = "card " + QString::number(i + 1) + " of zone " + QString::number(d) + ": " + error;
            return false;
        }
        zone.Self.append(card);
    }
    return true;
}

bool parsePlayer(TLineReader &in, TSavedPlayer &player, qint64 &onTable, QString &error) {
    QString heading;
    if (!in.text(heading, error))
        return false;
    // The heading is split at the first "|" only, so a name may hold one: "1|A|B" gives the name
    // "A|B". The number before it is not used, as the order of the players in the file decides.
    const int bar = int(heading.indexOf('|'));
    player.Name = bar < 0 ? QString() : heading.mid(bar + 1);
    if (bar < 0 || !BoundedText(player.Name, MaxPlayerNameLength, false)) {
        error = "a player heading is damaged";
        return false;
    }
    if (!in.number(player.Life, error) || !in.number(player.Poison, error) || !in.flag(player.Turn, error))
        return false;
    QByteArray tabletop;
    if (!in.raw(tabletop, error))
        return false;
    if (tabletop != TabletopLine) {
        error = "line " + QString::number(in.lineNumber()) + " should read \"Tabletop\"";
        return false;
    }
    qint32 zones = 0;
    // Fewer zones than ZoneCount are accepted, so code that indexes a loaded player's zones must
    // first look at their number or fill them up, as TakeOtherSeat does.
    if (!in.number(zones, error, 0, ZoneCount))
        return false;
    player.Zones.resize(zones);
    for (qint32 d = 0; d < zones; ++d)
        if (!parseZone(in, d, player.Zones[d], onTable, error))
            return false;
    return true;
}

} // namespace

QStringList SavedChatLines(const QStringList &paneLines) {
    // The newest lines are kept: with one line too many the oldest goes, and with one too few a
    // blank is put in front. The result always has exactly SavedChatLineCount lines, because the
    // reader takes that many without a count in the file.
    QStringList kept = paneLines.mid(qMax(0, int(paneLines.size()) - SavedChatLineCount));
    while (kept.size() < SavedChatLineCount)
        kept.prepend(BlankChatLine);
    return kept;
}

QStringList SpokenLines(const QStringList &chatLines) {
    QStringList spoken;
    // A line counts as spoken when " says: " stands anywhere in it; the order of the lines is
    // kept.
    for (const QString &line : chatLines)
        if (line.contains(QLatin1String(" says: ")))
            spoken.append(line);
    return spoken;
}

QString CardLine(const TCard &card) {
    // The position of a field is its only name: ParseCardLine reads them by index, from 0 for the
    // name to 18 for the note, so a new field can only go at the end. Flags and numbers cannot
    // hold a "|" and are not escaped.
    const QStringList fields = {
        escapeField(card.Name),         escapeField(card.Text),      escapeField(card.Cost),
        escapeField(card.Kind),         escapeField(card.Color),     escapeField(card.Points),
        escapeField(card.Counters),     escapeField(card.CardSet),   BoolToStr(card.Turned),
        BoolToStr(card.Attacking),      BoolToStr(card.Untaps),      BoolToStr(card.Flipped),
        QString::number(card.UniqueID), QString::number(card.Owner), QString::number(card.Controller),
        QString::number(card.X),        QString::number(card.Y),     escapeField(card.Transform),
        escapeField(card.Note)};
    // The closing "|" protects an empty note: the line then ends in "||", and the reader takes
    // away just the last empty part, so the note's own field stays.
    return fields.join('|') + '|';
}

bool ParseCardLine(const QString &line, TCard &card, QString &error) {
    // The parts are views into line and copy nothing; a text is made only when a field is
    // unescaped. They hold only as long as line does.
    QList<QStringView> f = QStringView(line).split(u'|');
    // The empty rest after the last "|".
    if (!f.isEmpty() && f.last().isEmpty())
        f.removeLast();
    card = TCard();
    if (f.isEmpty()) {
        error = "the card line is empty";
        return false;
    }
    card.Name = unescapeField(f[0]);
    // An arrow needs just its name and its identifier in field 12. Its other fields stay at their
    // defaults and are not checked, and it skips the card rule at the end.
    if (card.Name == ArrowCardName) {
        if (f.size() < 13 || !parseInt(f[12], card.UniqueID)) {
            error = "the arrow has no identifier";
            return false;
        }
        return true;
    }
    // The note, field 18, may be absent: a line of 18 fields is read with an empty note.
    if (f.size() < 18) {
        error = "the card line has " + QString::number(f.size()) + " fields, not 18";
        return false;
    }
    card.Text = unescapeField(f[1]);
    card.Cost = unescapeField(f[2]);
    card.Kind = unescapeField(f[3]);
    card.Color = unescapeField(f[4]);
    card.Points = unescapeField(f[5]);
    card.Counters = unescapeField(f[6]);
    card.CardSet = unescapeField(f[7]);
    card.Transform = TransformName(unescapeField(f[17]));
    if (f.size() > 18)
        card.Note = unescapeField(f[18]);
    qint32 owner = 0, controller = 0;
    if (!parseBool(f[8], card.Turned) || !parseBool(f[9], card.Attacking) || !parseBool(f[10], card.Untaps) ||
        !parseBool(f[11], card.Flipped) || !parseInt(f[12], card.UniqueID) || !parseInt(f[13], owner, 0, 1) ||
        !parseInt(f[14], controller, 0, 1) || !parseInt(f[15], card.X) || !parseInt(f[16], card.Y)) {
        error = "a flag or number of the card is damaged or out of range";
        return false;
    }
    card.Owner = owner;
    // Held to 0 or 1 above, so the narrowing to eight bits loses nothing.
    card.Controller = std::uint8_t(controller);
    // The rule the table holds every card to: a file holds nothing else.
    error = CardRecordProblem(card);
    // An empty text means the card keeps the rule, so error is also cleared on success.
    return error.isEmpty();
}

QList<QByteArray> WithoutSeatSecret(const QList<QByteArray> &lines, const QByteArray &lineKey) {
    QList<QByteArray> out;
    out.reserve(lines.size());
    // The session line comes after "END": the lines before it are the
    // table's, whatever they decipher to.
    const qsizetype end = lines.indexOf(EndLine);
    for (qsizetype i = 0; i < lines.size(); ++i)
        if (end < 0 || i <= end || !isSessionLine(lines[i], lineKey))
            out.append(lines[i]);
    return out;
}

QList<QByteArray> SavedGameLines(const TSavedGame &game, const QByteArray &lineKey) {
    QList<QByteArray> lines;
    // Every line goes through here except "Tabletop" and "END", which are appended as they are.
    const auto put = [&](const QString &text) { lines.append(Encrypt(text.toUtf8(), lineKey)); };
    put(QString::number(game.Code0) + "|" + QString::number(game.Code1));
    put(game.PhaseName);
    const QStringList chat = SavedChatLines(game.ChatLines);
    for (const QString &line : chat)
        put(line);
    put(QString::number(game.Turn));
    put(QString::number(game.SaverNumber));
    for (int p = 0; p < game.Players.size(); ++p) {
        const TSavedPlayer &player = game.Players[p];
        put(QString::number(p) + "|" + player.Name);
        put(QString::number(player.Life));
        put(QString::number(player.Poison));
        put(BoolToStr(player.Turn));
        lines.append(TabletopLine);
        // Zones and cards are each preceded by their number, so the reader knows how many lines to
        // take and needs no mark for where a list ends.
        put(QString::number(player.Zones.size()));
        for (int d = 0; d < player.Zones.size(); ++d) {
            const TDeck &zone = player.Zones[d];
            put(QString::number(d) + "|" + QString::number(zone.Tag) + "|" + zone.Name + "|" + zone.View);
            put(QString::number(zone.Self.size()));
            for (const TCard &card : zone.Self)
                put(CardLine(card));
        }
    }
    lines.append(EndLine);
    // The reader looks for each of these by its opening word, so their order among themselves does
    // not matter. Each writes nothing when the game lacks its value.
    appendGameNameLine(lines, game, lineKey);
    appendSessionLine(lines, game, lineKey);
    appendNumberingLines(lines, game, lineKey);
    appendRouteLine(lines, game, lineKey);
    return lines;
}

bool EncodeSavedGameFile(const QList<QByteArray> &lines, const QByteArray &streamKey, QByteArray &file) {
    QByteArray text;
    for (const QByteArray &line : lines) {
        text += line;
        text += '\n';
    }
    // The text is enciphered in place, and file is set only once that has succeeded.
    if (!EncryptStream(text, streamKey))
        return false;
    file = text;
    return true;
}

bool DecodeSavedGameFile(const QByteArray &file, const QByteArray &streamKey, QList<QByteArray> &lines,
                         QString &error) {
    // The size is tested before the copy and the deciphering, so an oversized file costs neither.
    if (file.size() > MaxSavedGameBytes) {
        error = "the file is too large to be a saved game";
        return false;
    }
    QByteArray text = file;
    // The salt and the IV take up the first bytes; a file shorter than both together is turned
    // away before DecryptStream is called.
    if (file.size() < StreamSaltSize + StreamIVSize || !DecryptStream(text, streamKey)) {
        error = "the file is too short to be a saved game";
        return false;
    }
    lines = SplitLines(text);
    if (lines.size() > MaxSavedGameLines) {
        error = "the file holds too many lines";
        return false;
    }
    return true;
}

bool ParseSavedGame(const QList<QByteArray> &lines, const QByteArray &lineKey, TSavedGame &game, QString &error) {
    // Filled on the side and copied to game at the very end, so a load that fails halfway leaves
    // the caller's game as it was.
    TSavedGame g;
    if (lines.size() < SavedHeaderLineCount) {
        error = "the file holds " + QString::number(lines.size()) + " lines, fewer than a saved game's " +
                QString::number(SavedHeaderLineCount);
        return false;
    }
    if (lines.size() > MaxSavedGameLines) {
        error = "the file holds too many lines";
        return false;
    }
    TLineReader in(lines, lineKey);
    QString codes;
    in.text(codes, error);
    const QStringList c = codes.split('|');
    // This line also tests the key: deciphered with a wrong one, it will hardly read as two
    // numbers with a single "|" between them, and the load stops here. A line that could not be
    // read leaves codes empty and fails in the same way.
    if (c.size() != 2 || !parseInt(c[0], g.Code0) || !parseInt(c[1], g.Code1)) {
        error = "the first line holds no security codes (wrong file or pass phrase?)";
        return false;
    }
    in.text(g.PhaseName, error);
    if (g.PhaseName.isEmpty() || !BoundedText(g.PhaseName, 100, false)) {
        error = "the phase line is damaged";
        return false;
    }
    for (int i = 0; i < SavedChatLineCount; ++i) {
        QString line;
        in.text(line, error);
        if (!BoundedText(line, 100000, true)) {
            error = "chat line " + QString::number(i + 1) + " is damaged";
            return false;
        }
        g.ChatLines.append(line);
    }
    if (!in.number(g.Turn, error) || !in.number(g.SaverNumber, error, 0, 1))
        return false;
    qint64 onTable = 0;
    // At most two players are read, and an "END" in place of a heading stops earlier, so a game
    // with one player or none also loads.
    for (int p = 0; p < 2; ++p) {
        if (in.atEnd()) {
            error = "the file ends without \"END\"";
            return false;
        }
        if (in.peekRaw() == EndLine)
            break;
        TSavedPlayer player;
        if (!parsePlayer(in, player, onTable, error))
            return false;
        g.Players.append(player);
    }
    QByteArray end;
    if (!in.raw(end, error) || end != EndLine) {
        error = "the file does not end with \"END\" after the players";
        return false;
    }
    // The reader now stands on the first line after "END". Each of the four functions goes through
    // all the lines from there for itself and passes over the others' lines.
    if (!readGameNameLine(lines, in.lineNumber(), lineKey, g, error))
        return false;
    readSessionLine(lines, in.lineNumber(), lineKey, g);
    readNumberingLines(lines, in.lineNumber(), lineKey, g);
    readRouteLine(lines, in.lineNumber(), lineKey, g);
    game = g;
    return true;
}

bool ReadSavedGameFile(const QString &path, const QByteArray &streamKey, const QByteArray &lineKey,
                       QList<QByteArray> &lines, TSavedGame &game, QString &error) {
    QByteArray bytes;
    if (!ReadBoundedFile(path, MaxSavedGameBytes, QStringLiteral("saved game"), bytes, error))
        return false;
    // The lines are handed back as well as the game, and stay filled when only the parsing fails.
    return DecodeSavedGameFile(bytes, streamKey, lines, error) && ParseSavedGame(lines, lineKey, game, error);
}

bool WriteSavedGameFile(const QString &path, const QByteArray &bytes, QString &error) {
    const QFileInfo info(path);
    if (!MakePrivateFolder(info.absolutePath())) {
        error = "cannot create the folder " + QDir::toNativeSeparators(info.absolutePath());
        return false;
    }
    // QSaveFile writes beside the target and replaces it at commit, so a failure at any step
    // before that leaves the earlier save whole. It is made private while still empty, before any
    // card is written to it.
    QSaveFile file(path);
    // A saved game holds the hidden cards of both players.
    if (!file.open(QIODevice::WriteOnly) || !MakePrivate(file)) {
        error = file.errorString();
        return false;
    }
    if (file.write(bytes) != bytes.size()) {
        error = file.errorString();
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        error = file.errorString();
        return false;
    }
    return true;
}

bool WriteSaveJob(const TSaveJob &job, QString &error, qint64 *bytes) {
    // The job is const and the hand is changed below, so the work is done on copies. The folder's
    // copy points at the job's own token cards, so it must not outlive the job.
    TSavedGame game = job.Game;
    TGameFolder folder = job.Folder;
    folder.TokenCards = &job.TokenCards;
    folder.Answers = nullptr;
    FixOpponentHand(game, folder);
    QByteArray file;
    if (!EncodeSavedGameFile(SavedGameLines(game, job.LineKey), job.StreamKey, file)) {
        error = "the game could not be enciphered";
        return false;
    }
    // Set as soon as the file is enciphered, even if writing it then fails: a caller that counts
    // bytes must look at the result first.
    if (bytes)
        *bytes = file.size();
    return WriteSavedGameFile(job.Path, file, error);
}

void TakeOtherSeat(TSavedGame &game) {
    game.SaverNumber = game.SaverNumber == 0 ? 1 : 0;
    // The swaps below index both players and fixed zones, so missing players and zones are added
    // first, each new zone tagged with its own place.
    while (game.Players.size() < 2)
        game.Players.append(TSavedPlayer());
    for (TSavedPlayer &p : game.Players)
        while (p.Zones.size() < ZoneCount) {
            TDeck zone;
            zone.Tag = qint32(p.Zones.size());
            p.Zones.append(zone);
        }
    // Each side keeps the other's table in its own record's zone 7.
    std::swap(game.Players[0].Zones[ZoneTable], game.Players[1].Zones[ZoneOpponentTable]);
    // Say player 0 saved, with its own cards in its ZoneTable and player 1's in its
    // ZoneOpponentTable. After both swaps player 1's record has its own cards in ZoneTable and
    // player 0's in ZoneOpponentTable, as if player 1 had saved.
    std::swap(game.Players[0].Zones[ZoneOpponentTable], game.Players[1].Zones[ZoneTable]);
    // The strip between the tables holds the arrows' middle records, kept in
    // the local record: it changes sides with the tables, or the arrows would
    // lose their middle and never be removed.
    std::swap(game.Players[0].Zones[ZoneBar], game.Players[1].Zones[ZoneBar]);
    for (TSavedPlayer &p : game.Players)
        for (qint32 slot : {qint32(ZoneTable), qint32(ZoneOpponentTable)}) {
            TDeck &zone = p.Zones[slot];
            // The swaps moved whole zones with their tags, so each tag is set to its new place
            // again. Name and view are filled in only where they are empty, as in a zone added
            // above.
            zone.Tag = slot;
            if (zone.Name.isEmpty())
                zone.Name = QStringLiteral("tabletop");
            if (zone.View.isEmpty())
                zone.View = QStringLiteral("Public");
        }
}

void FixOpponentHand(TSavedGame &game, const TGameFolder &folder) {
    for (qint32 p = 0; p < game.Players.size(); ++p) {
        QList<TDeck> &zones = game.Players[p].Zones;
        // Only the hand of the player who did not save is changed; the saver's own record stays as
        // it is.
        if (p == game.SaverNumber || zones.isEmpty())
            continue;
        for (TCard &card : zones[ZoneHand].Self) {
            SetCardInfo(folder, card);
            // Cleared after SetCardInfo, so that nothing the call leaves in these flags stays on a
            // card in the hand.
            card.Attacking = false;
            card.Flipped = false;
            card.Turned = false;
        }
    }
}

QHash<QString, QStringList> SavedTokenCards(const TSavedGame &game) {
    // Orders the cards that share a key: one with any text, cost or kind beats one with none, then
    // the higher identifier wins, then the lines decide. Card 12 with a text beats card 40
    // without; if both have one, 40 wins. As the comparison goes down to the lines, the result
    // does not depend on the order in which the cards lie.
    struct TChoice {
        bool hasTexts = false;
        qint32 id = 0;
        QStringList lines;
        bool operator<(const TChoice &o) const {
            return std::tie(hasTexts, id, lines) < std::tie(o.hasTexts, o.id, o.lines);
        }
    };
    QHash<QString, TChoice> chosen;
    for (const TSavedPlayer &player : game.Players)
        for (const TDeck &zone : player.Zones)
            for (const TCard &card : zone.Self) {
                if (card.Name == ArrowCardName || card.CardSet != QLatin1String("TK"))
                    continue;
                // A text read from a card file ends in a line end the reading adds again.
                QString text = card.Text;
                if (text.endsWith(QLatin1Char('\n')))
                    text.chop(1);
                TChoice choice{!(card.Text.isEmpty() && card.Cost.isEmpty() && card.Kind.isEmpty()), card.UniqueID,
                               TokenCardLines(card.Name, card.Color, card.Cost, card.Kind, card.Points, text)};
                TChoice &kept = chosen[TokenCardKey(card.Name)];
                // An entry just made has no lines, so the first card is taken even when it would
                // not beat the defaults, as with no texts and a negative identifier.
                if (kept.lines.isEmpty() || kept < choice)
                    kept = std::move(choice);
            }
    QHash<QString, QStringList> files;
    for (auto it = chosen.cbegin(); it != chosen.cend(); ++it)
        files.insert(it.key(), it->lines);
    return files;
}

TLoadDecision DecideLoad(bool debugShown, bool connected, bool code0Matches, bool code1Matches, bool resume) {
    // Debug comes first and passes over the codes, but a resumed game never takes this way.
    // Otherwise a game without a connection is only viewed, even when both codes match, and a
    // connected one with a single mismatch gives CodesDiffer.
    if (!resume && debugShown)
        return connected ? TLoadDecision::Request : TLoadDecision::LoadNow;
    if (connected && code0Matches && code1Matches)
        return TLoadDecision::Request;
    if (!connected)
        return TLoadDecision::ViewOnly;
    return TLoadDecision::CodesDiffer;
}

QString CodeCheckFailure(const QString &name0, const QString &name1, qint32 code0, qint32 code1, bool code0Matches,
                         bool code1Matches) {
    if (!code0Matches && !code1Matches)
        return name0 +
               " attempted to load a save game, but was unable to do so because the deck security code check "
               "for " +
               name0 + " and " + name1 +
               " failed. Please load the same decks you originally used for this game with security codes " +
               QString::number(code0) + " and " + QString::number(code1) + " and try again.";
    // One code failed, and if code 1 matches it was code 0: then name0 and code0 go into the
    // message. Call this only when at least one code differs, as there is no text for two that
    // match.
    const QString name = code1Matches ? name0 : name1;
    const qint32 code = code1Matches ? code0 : code1;
    return name + " attempted to load a save game, but was unable to do so because the deck security code check for " +
           name + " failed. Please load the same deck you originally used for this game with security code " +
           QString::number(code) + " and try again.";
}

QString ForeignGameProblem(const QString &gameName, const QString &chosenGame) {
    // An empty result means no objection. A game without a name, as from a file with no name line,
    // is let through, since there is nothing to compare.
    if (gameName.isEmpty() || gameName == chosenGame)
        return {};
    return "it is a game of " + gameName + ", and the game chosen is " + chosenGame;
}
