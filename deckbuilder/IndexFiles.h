#pragma once
// A game's card index: parallel columns, one entry per card, each kept in its
// own file "Editor/Indexes/c<Column>.index" (one LF-ended line per card). The
// search and the card list work on these columns only.
#include <QByteArray>
#include <QList>
#include <QString>
#include <array>
#include <functional>

namespace quillmarch {

// Keeps values one after another in blocks of memory that they share, rather
// than each in memory of its own: a search then reads a column in the order
// it lies in memory, several times faster over tens of thousands of cards. A
// value changed later is copied out on its own, as any shared byte array is.
class TValueStore {
public:
    TValueStore() = default;
    // A copy, and a store moved from, start blocks of their own: two sets of
    // columns never write into one block.
    TValueStore(const TValueStore &) {}
    TValueStore(TValueStore &&other) noexcept { swap(other); }
    TValueStore &operator=(const TValueStore &other) {
        if (this != &other)
            *this = TValueStore();
        return *this;
    }
    TValueStore &operator=(TValueStore &&other) noexcept {
        TValueStore taken(std::move(other));
        swap(taken);
        return *this;
    }

    // A copy of `value` in the current block, ending in a NUL as byte arrays do.
    QByteArray Keep(QByteArrayView value);

private:
    void swap(TValueStore &other) noexcept {
        block_.swap(other.block_);
        std::swap(used_, other.used_);
    }
    QByteArray block_;
    qsizetype used_ = 0;
};

struct TIndexColumns {
    bool StarTrek = false; // the game "Star Trek" has three columns more
    QList<QByteArray> cName, cText, cType, cCost, cMana, cSets, cPower, cColor, cTotal;
    QList<QByteArray> cIntegrity, cCunning, cStrength;
    // Where AppendCard puts each column's values.
    std::array<TValueStore, 12> Stores;

    qsizetype Count() const { return cName.size(); }
};

// More than any game's database: the largest hold a few tens of thousands
// of cards in a few tens of MB. A database past either is not indexed (it
// would take gigabytes), an index past what such a database gives is built
// again.
inline constexpr qsizetype MaxDatabaseCards = 200000;
inline constexpr qint64 MaxDatabaseBytes = qint64(128) << 20;
// Every column file of an index together: each value is kept twice (its own
// column, the whole card's), and a card's name and converted cost besides.
inline constexpr qint64 MaxIndexBytes = 2 * MaxDatabaseBytes + MaxDatabaseCards * 1024;

// Whether a game carries the three extra columns.
bool IsStarTrek(const QString &gameName);

// "<data folder>Games/<game>/Database/" and ".../Editor/Indexes/".
QString DatabaseFolder(const QString &dataFolder, const QString &gameName);
QString IndexFolder(const QString &dataFolder, const QString &gameName);

// The column files of a game in writing order: "cTotal.index" comes last, so
// an index whose writing was cut short never looks complete.
QStringList IndexFileNames(bool starTrek);

// Appends one card (its database file name, without ".card") to every column.
void AppendCard(TIndexColumns &columns, const QString &fileName, const class TCardFile &card);

struct TIndexResult {
    enum Status { Done, NoDatabase, Cancelled, Failed } status = Done;
    QString error; // the message for Failed
};

// Called with (entries done, entries in all) before the first entry and after
// each one; returning false cancels the build.
using TIndexProgress = std::function<bool(qsizetype done, qsizetype total)>;

// The database entries whose names hold ".card", sorted by name so that the
// order does not depend on the file system.
QStringList ListDatabase(const QString &databaseFolder);

// Reads every card of the database into fresh columns. Writes nothing. A
// database of more than MaxDatabaseCards cards or MaxDatabaseBytes, or with a
// card file that cannot be read or is larger than any, Failed with the reason.
TIndexResult BuildIndex(const QString &databaseFolder, bool starTrek, TIndexColumns &columns,
                        const TIndexProgress &progress = {});
// The same over several database folders (the user's own, the bundled one):
// a card file of an earlier folder hides a later one's of the same name.
TIndexResult BuildIndex(const QStringList &databaseFolders, bool starTrek, TIndexColumns &columns,
                        const TIndexProgress &progress = {});

// Writes every column file, creating the folder when it is missing, and
// last, when given, the stamp of the database the columns were built from
// (DatabaseStamp); an index written without one is built again when used.
TIndexResult WriteIndex(const QString &indexFolder, const TIndexColumns &columns, const QByteArray &stamp = {});

enum class TIndexLoad {
    Loaded,
    Absent,       // no "cTotal.index": build it
    Inconsistent, // the files disagree on the number of cards, or hold more
                  // than MaxIndexBytes or MaxDatabaseCards: build it again
    Failed        // a column file is missing or unreadable (error set)
};

TIndexLoad LoadIndex(const QString &indexFolder, bool starTrek, TIndexColumns &columns, QString *error);

// The column a search field name stands for; nullptr for none (a name not
// known, a "Star Trek" column of another game's index).
const QList<QByteArray> *FieldColumn(const TIndexColumns &columns, const QString &gameName, const QString &field);
// Entry `row` of the column that a search field name stands for, or "".
QByteArray TurnToField(const TIndexColumns &columns, const QString &gameName, const QString &field, qsizetype row);

} // namespace quillmarch
