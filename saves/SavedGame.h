#pragma once
// The saved-game file: a list of text lines, most of them enciphered one by
// one with the save-line pass phrase, under a stream cipher over the whole
// text. This unit turns a table into those lines and back, with no window.
// Everything read from a file or a peer is checked here, before any table
// is touched.
#include "core/CardRules.h"
#include "core/TableRecords.h"
#include "decks/GameFolder.h"
#include "session/GameSession.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

inline constexpr int SavedChatLineCount = 30;
inline constexpr int SavedHeaderLineCount = 34;
inline const QString BlankChatLine = QStringLiteral("blank");

// Limits on what a file or a transfer may hold; far above any real game.
inline constexpr qint64 MaxSavedGameBytes = 32 * 1024 * 1024;
inline constexpr int MaxSavedGameLines = 200000;
// Places, zone sizes and names are held to the table's own rule (core/CardRules.h).

struct TSavedPlayer {
    QString Name;
    qint32 Life = 20;
    qint32 Poison = 0;
    bool Turn = false;
    // Zone 0 first; a file may hold fewer than eight.
    QList<TDeck> Zones;
};

struct TSavedGame {
    qint32 Code0 = 0, Code1 = 0;
    QString PhaseName = QStringLiteral("None");
    // Thirty entries as stored, oldest first; "blank" where there is none.
    QStringList ChatLines;
    qint32 Turn = 0;
    // The PlayerNumber of the side that saved.
    qint32 SaverNumber = 0;
    // Player records 0 and 1 (a file may end after the first).
    QList<TSavedPlayer> Players;
    // The game played ("Magic"): a line after "END", which readers of the
    // older files pass over; "" in a file saved before games were named.
    QString GameName;
    // The game session's identity and seat secret (hex), so that a table
    // started again knows its game and can prove its seat: a line after
    // "END" too; empty in older files.
    QByteArray GameIdentity, SeatSecret;
    // The autosave's own (empty in every other save): the game session as it
    // stood when the autosave was taken, and the mark it put in the journal,
    // so that a table started again puts back the moves after it.
    TSessionState Numbering;
    QByteArray JournalMark;
    // Where the other table was: "host" (this table listened on RoutePort),
    // "dial" (it dialled RouteAddress at RoutePort) or "relay"; empty when
    // unknown. A line after "END" too.
    QString Route, RouteAddress;
    quint16 RoutePort = 0;
};

// Why a saved game of gameName cannot be loaded while chosenGame is the game
// chosen ("it is a game of Star Trek, and the game chosen is Magic"), or ""
// when it can (a file that names no game can).
QString ForeignGameProblem(const QString &gameName, const QString &chosenGame);

// The chat entries a save keeps: the last thirty lines of the pane, oldest
// first; a shorter pane keeps all its lines behind leading "blank" entries.
QStringList SavedChatLines(const QStringList &paneLines);
// Of a saved game's chat entries, the players' conversation ("<name> says:
// ..."): what another table shows of the saving table's pane.
QStringList SpokenLines(const QStringList &chatLines);

// One card as a line of eighteen fields each ended by "|", and the note as a
// nineteenth (readers of eighteen fields pass over it). A "|" inside a text
// field is written "(%)".
QString CardLine(const TCard &card);
// False, with the reason, when the line is not a card this program accepts.
// An arrow takes only its name and identifier.
bool ParseCardLine(const QString &line, TCard &card, QString &error);

// The line list as stored (enciphered lines in Base64), "END" last.
QList<QByteArray> SavedGameLines(const TSavedGame &game, const QByteArray &lineKey);
// The stored lines as they go to the other table: the session line, which
// holds the seat secret, stays behind.
QList<QByteArray> WithoutSeatSecret(const QList<QByteArray> &lines, const QByteArray &lineKey);
// Lines joined, each ended by a line feed, under the stream cipher.
bool EncodeSavedGameFile(const QList<QByteArray> &lines, const QByteArray &streamKey, QByteArray &file);
// The stored lines of a file's bytes; false with the reason when the bytes
// cannot be a saved game (too short, too long).
bool DecodeSavedGameFile(const QByteArray &file, const QByteArray &streamKey, QList<QByteArray> &lines, QString &error);
// Reads and checks the whole line list. False, with the reason, for anything
// short, malformed, out of range or naming a path.
bool ParseSavedGame(const QList<QByteArray> &lines, const QByteArray &lineKey, TSavedGame &game, QString &error);

// Reads a file from disk and parses it; its stored lines go to lines.
bool ReadSavedGameFile(const QString &path, const QByteArray &streamKey, const QByteArray &lineKey,
                       QList<QByteArray> &lines, TSavedGame &game, QString &error);
// Writes beside the target and renames, creating the folder when missing:
// a failed disk never leaves half a file. False with the reason.
bool WriteSavedGameFile(const QString &path, const QByteArray &bytes, QString &error);

// One saved game to be written: taken from the table on the window's thread
// (a copy that shares the table's texts), written on any thread.
struct TSaveJob {
    QString Path;
    TSavedGame Game;
    // Where the other player's hand cards find their card files (no disk
    // answers kept): the hand is filled in while writing (FixOpponentHand).
    TGameFolder Folder;
    // The table's token card files, which Folder names while writing.
    QHash<QString, QStringList> TokenCards;
    QByteArray LineKey, StreamKey;
};
// Fills in the other player's hand, enciphers and writes the job's game
// (beside and renamed). False with the reason; bytes: the file's size.
bool WriteSaveJob(const TSaveJob &job, QString &error, qint64 *bytes = nullptr);

// The game as the other player sees it: the other seat, and the two tables
// change records (zone 1 of one record is zone 7 of the other).
void TakeOtherSeat(TSavedGame &game);

// The other player's hand in the form a save stores it, whatever the saving
// side's table shows of it: face up, neither attacking nor tapped, its texts
// from the saving side's card files (colour, power and the other face only
// where the card has none). Owners and controllers stay.
void FixOpponentHand(TSavedGame &game, const TGameFolder &folder);

// The card files of the tokens (cards of set "TK") a saved game holds, made
// from their saved texts and keyed by TokenCardKey: only a token's maker has
// its file on disk, so a load gives both tables the same one. Of tokens that
// share a name, one with texts goes before one saved without (by a side that
// had no file), then the higher identifier: the same choice from either seat.
QHash<QString, QStringList> SavedTokenCards(const TSavedGame &game);

// What loading a chosen file does.
enum class TLoadDecision { LoadNow, Request, ViewOnly, CodesDiffer };
// resume: the autosave, where the debug cases do not apply.
TLoadDecision DecideLoad(bool debugShown, bool connected, bool code0Matches, bool code1Matches, bool resume);
// The failure text when a code differs (at least one of the two).
QString CodeCheckFailure(const QString &name0, const QString &name1, qint32 code0, qint32 code1, bool code0Matches,
                         bool code1Matches);
