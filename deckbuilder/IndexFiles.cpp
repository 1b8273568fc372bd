#include "IndexFiles.h"

#include "CardReader.h"
#include "IndexStamp.h"
#include "decks/GameFolder.h"
#include "platform/BoundedFile.h"
#include "platform/Compat.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

namespace quillmarch {

namespace {

using Column = QList<QByteArray> TIndexColumns::*;

// One card's line of every column.
struct IndexRow {
    QByteArray name, text, type, cost, mana, sets, power, color, total, integrity, cunning, strength;
};

struct ColumnFile {
    const char *file;
    Column column;
    bool starTrekOnly;
    QByteArray IndexRow::*value;
};

// A value inside a block that other values share: it takes one more reference
// to the block. `at` lies in the block; the byte after the value is a NUL.
QByteArray sharedValue(QByteArray::DataPointer &block, char *at, qsizetype size) {
    block.d_ptr()->ref();
    return QByteArray(QByteArray::DataPointer(block.d_ptr(), at, size));
}

// Blocks of values grow to this size; a value longer than a quarter of it gets
// memory of its own.
constexpr qsizetype MinBlock = 4096, MaxBlock = 1 << 20;

// Writing order; "cTotal.index" last.
const ColumnFile ColumnFiles[] = {
    {"cName.index", &TIndexColumns::cName, false, &IndexRow::name},
    {"cText.index", &TIndexColumns::cText, false, &IndexRow::text},
    {"cType.index", &TIndexColumns::cType, false, &IndexRow::type},
    {"cCost.index", &TIndexColumns::cCost, false, &IndexRow::cost},
    {"cMana.index", &TIndexColumns::cMana, false, &IndexRow::mana},
    {"cSets.index", &TIndexColumns::cSets, false, &IndexRow::sets},
    {"cPower.index", &TIndexColumns::cPower, false, &IndexRow::power},
    {"cColor.index", &TIndexColumns::cColor, false, &IndexRow::color},
    {"cIntegrity.index", &TIndexColumns::cIntegrity, true, &IndexRow::integrity},
    {"cCunning.index", &TIndexColumns::cCunning, true, &IndexRow::cunning},
    {"cStrength.index", &TIndexColumns::cStrength, true, &IndexRow::strength},
    {"cTotal.index", &TIndexColumns::cTotal, false, &IndexRow::total},
};
static_assert(std::size(ColumnFiles) == std::tuple_size_v<decltype(TIndexColumns::Stores)>);

const char TotalFile[] = "cTotal.index";
constexpr qsizetype WriteChunk = 1 << 20;

QString openError(const QString &path) {
    return QStringLiteral("Unable to open file \"%1\"").arg(path);
}
QString createError(const QString &path) {
    return QStringLiteral("Unable to create file \"%1\"").arg(path);
}

} // namespace

QByteArray TValueStore::Keep(QByteArrayView value) {
    const qsizetype need = value.size() + 1;
    if (need > MaxBlock / 4)
        return value.toByteArray();
    if (block_.size() - used_ < need) {
        block_ = QByteArray(qBound(MinBlock, qMax(2 * block_.size(), need), MaxBlock), Qt::Uninitialized);
        used_ = 0;
    }
    // The block is shared with the values in it: writing through data() would copy it.
    QByteArray::DataPointer &block = block_.data_ptr();
    char *at = block.data() + used_;
    if (!value.isEmpty())
        std::memcpy(at, value.data(), size_t(value.size()));
    at[value.size()] = '\0';
    used_ += need;
    return sharedValue(block, at, value.size());
}

bool IsStarTrek(const QString &gameName) {
    return gameName == QLatin1String("Star Trek");
}

QString DatabaseFolder(const QString &dataFolder, const QString &gameName) {
    return GameSubfolder({dataFolder, gameName}, QStringLiteral("Database"));
}

QString IndexFolder(const QString &dataFolder, const QString &gameName) {
    return GameSubfolder({dataFolder, gameName}, QStringLiteral("Editor\\Indexes"));
}

QStringList IndexFileNames(bool starTrek) {
    QStringList names;
    for (const ColumnFile &c : ColumnFiles)
        if (starTrek || !c.starTrekOnly)
            names.append(QLatin1String(c.file));
    return names;
}

namespace {

IndexRow MakeRow(bool starTrek, const QString &fileName, const TCardFile &card) {
    IndexRow r;
    // A file the table program named carries the double quote as "`".
    r.name = RemoveLineBreaks(
        quillmarch::RevertIllegalCharacters(fileName).replace(QLatin1Char('`'), QLatin1Char('"')).toUtf8());
    static const QList<QByteArray> fields = {"Type",  "Cost",      "Sets",    "Power",
                                             "Color", "Integrity", "Cunning", "Strength"};
    const QList<QByteArray> values = card.Infos(starTrek ? fields : fields.first(5));
    r.text = RemoveLineBreaks(card.Text());
    r.type = values[0];
    r.cost = values[1];
    r.sets = values[2];
    r.power = values[3];
    r.color = values[4];
    r.mana = QByteArray::number(ConvertedCost(r.cost));
    if (starTrek) {
        r.integrity = values[5];
        r.cunning = values[6];
        r.strength = values[7];
    }
    r.total.reserve(r.name.size() + r.type.size() + r.cost.size() + r.sets.size() + r.power.size() + r.color.size() +
                    r.text.size() + 6);
    r.total.append(r.name).append(' ').append(r.type).append(' ').append(r.cost).append(' ').append(r.sets);
    r.total.append(' ').append(r.power).append(' ').append(r.color).append(' ').append(r.text);
    return r;
}

void AppendRow(TIndexColumns &c, const IndexRow &r) {
    for (size_t k = 0; k < std::size(ColumnFiles); ++k)
        if (c.StarTrek || !ColumnFiles[k].starTrekOnly)
            (c.*ColumnFiles[k].column).append(c.Stores[k].Keep(r.*ColumnFiles[k].value));
}

} // namespace

void AppendCard(TIndexColumns &c, const QString &fileName, const TCardFile &card) {
    AppendRow(c, MakeRow(c.StarTrek, fileName, card));
}

QStringList ListDatabase(const QString &databaseFolder) {
    QStringList names =
        QDir(databaseFolder)
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::NoSort);
    names.erase(std::remove_if(names.begin(), names.end(), [](const QString &n) { return !n.contains(".card"); }),
                names.end());
    std::sort(names.begin(), names.end());
    return names;
}

namespace {

// One card read and parsed by a reader thread, waiting to be appended in
// listing order.
struct ReadCard {
    IndexRow row;
    bool unreadable = false;
    QString error; // why, for an unreadable one
    std::atomic<bool> ready{false};
};

// Reads the entries' card files on a few threads, ahead of the caller, who
// takes them in order. Stopping (or destroying) it joins the threads.
class CardReaders {
public:
    CardReaders(const QStringList &databaseFolders, bool starTrek, const QStringList &fileNames)
        : folders_(databaseFolders), starTrek_(starTrek), names_(fileNames),
          cards_(new ReadCard[size_t(fileNames.size())]) {
        const unsigned threads = qBound(1u, std::thread::hardware_concurrency(), 4u);
        for (unsigned t = 0; t < threads && t < unsigned(names_.size()); ++t)
            threads_.emplace_back([this] { run(); });
    }
    ~CardReaders() { Stop(); }
    void Stop() {
        stop_ = true;
        for (std::thread &t : threads_)
            if (t.joinable())
                t.join();
    }
    ReadCard &Take(qsizetype i) {
        ReadCard &c = cards_[size_t(i)];
        c.ready.wait(false, std::memory_order_acquire);
        return c;
    }

private:
    void run() {
        for (qsizetype i = next_++; i < names_.size() && !stop_; i = next_++) {
            ReadCard &c = cards_[size_t(i)];
            TCardFile card;
            c.unreadable = ReadCardFile(folders_[i], names_[i], card, &c.error) == TCardReadStatus::Unreadable;
            if (!c.unreadable)
                c.row = MakeRow(starTrek_, names_[i], card);
            c.ready.store(true, std::memory_order_release);
            c.ready.notify_one();
        }
    }
    const QStringList folders_; // of each name
    const bool starTrek_;
    const QStringList names_;
    std::unique_ptr<ReadCard[]> cards_;
    std::atomic<qsizetype> next_{0};
    std::atomic<bool> stop_{false};
    std::vector<std::thread> threads_;
};

} // namespace

TIndexResult BuildIndex(const QString &databaseFolder, bool starTrek, TIndexColumns &columns,
                        const TIndexProgress &progress) {
    return BuildIndex(QStringList{databaseFolder}, starTrek, columns, progress);
}

TIndexResult BuildIndex(const QStringList &databaseFolders, bool starTrek, TIndexColumns &columns,
                        const TIndexProgress &progress) {
    columns = TIndexColumns();
    columns.StarTrek = starTrek;
    // Each entry with the folder it is read from: an earlier folder's entry
    // hides a later one's of the same name.
    QMap<QString, QString> folderOf;
    for (const QString &folder : databaseFolders)
        if (QDir(folder).exists())
            for (const QString &entry : ListDatabase(folder))
                if (!folderOf.contains(entry))
                    folderOf.insert(entry, folder);
    if (std::none_of(databaseFolders.begin(), databaseFolders.end(), [](const QString &f) { return QDir(f).exists(); }))
        return {TIndexResult::NoDatabase, {}};
    QStringList entries = folderOf.keys();
    std::sort(entries.begin(), entries.end());
    QStringList folders;
    folders.reserve(entries.size());
    for (const QString &entry : std::as_const(entries))
        folders.append(folderOf.value(entry));
    const qsizetype total = entries.size();
    if (total > MaxDatabaseCards)
        return {TIndexResult::Failed, QStringLiteral("The card database holds %1 cards, more than any game's (at "
                                                     "most %2); nothing was indexed")
                                          .arg(total)
                                          .arg(MaxDatabaseCards)};
    for (QList<QByteArray> *col : {&columns.cName, &columns.cText, &columns.cType, &columns.cCost, &columns.cMana,
                                   &columns.cSets, &columns.cPower, &columns.cColor, &columns.cTotal})
        col->reserve(total);
    if (progress && !progress(0, total))
        return {TIndexResult::Cancelled, {}};
    // An entry "Foo.card.bak" stands for the card file "Foo.card", as the
    // readers look cards up by name.
    QStringList fileNames;
    fileNames.reserve(total);
    for (const QString &entry : entries)
        fileNames.append(entry.left(entry.indexOf(".card")));
    // Reading the files is most of the work: threads read ahead while the
    // columns are filled here in listing order.
    CardReaders readers(folders, starTrek, fileNames);
    // The columns hold each value twice (its own column and the whole card).
    qint64 held = 0;
    for (qsizetype i = 0; i < total; ++i) {
        ReadCard &read = readers.Take(i);
        held += read.row.total.size();
        if (read.unreadable || held > MaxDatabaseBytes) {
            readers.Stop();
            columns = TIndexColumns();
            columns.StarTrek = starTrek;
            const QString error = read.unreadable
                                      ? QStringLiteral("The card file \"%1\" cannot be indexed: %2")
                                            .arg(folders[i] + fileNames[i] + ".card", read.error)
                                      : QStringLiteral("The cards of the database take more than %1, more than any "
                                                       "game's; nothing was indexed")
                                            .arg(SizeText(MaxDatabaseBytes));
            return {TIndexResult::Failed, error};
        }
        AppendRow(columns, read.row);
        read.row = IndexRow();
        if (progress && !progress(i + 1, total))
            return {TIndexResult::Cancelled, {}};
    }
    return {};
}

TIndexResult WriteIndex(const QString &indexFolder, const TIndexColumns &columns, const QByteArray &stamp) {
    if (!QDir().mkpath(indexFolder))
        return {TIndexResult::Failed, createError(indexFolder)};
    // Without its total file a stale index would be loaded half old, half new;
    // the old stamp goes too, as it no longer tells what the files hold.
    QFile::remove(indexFolder + TotalFile);
    QFile::remove(indexFolder + IndexStampFile);
    // The column files are written side by side; the total file only after
    // every other one is complete.
    auto write = [&](const ColumnFile &c) -> bool {
        // A file cut short is caught on loading by its line count.
        QFile f(indexFolder + c.file);
        bool ok = f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        // Written in chunks: one buffer of the column's size costs more in
        // fresh memory than the writing itself.
        QByteArray chunk;
        chunk.reserve(WriteChunk + 4096);
        const QList<QByteArray> &values = columns.*c.column;
        for (qsizetype i = 0; ok && i < values.size(); ++i) {
            chunk.append(values[i]).append('\n');
            if (chunk.size() >= WriteChunk || i + 1 == values.size()) {
                ok = f.write(chunk) == chunk.size();
                chunk.resize(0);
            }
        }
        return ok && f.flush();
    };
    std::vector<const ColumnFile *> files;
    for (const ColumnFile &c : ColumnFiles)
        if ((!c.starTrekOnly || columns.StarTrek) && QLatin1String(c.file) != TotalFile)
            files.push_back(&c);
    std::unique_ptr<std::atomic<bool>[]> written(new std::atomic<bool>[files.size()]);
    {
        std::vector<std::thread> writers;
        for (size_t k = 0; k < files.size(); ++k)
            writers.emplace_back([&, k] { written[k] = write(*files[k]); });
        for (std::thread &t : writers)
            t.join();
    }
    for (size_t k = 0; k < files.size(); ++k)
        if (!written[k])
            return {TIndexResult::Failed, createError(indexFolder + files[k]->file)};
    for (const ColumnFile &c : ColumnFiles)
        if (QLatin1String(c.file) == TotalFile && !write(c))
            return {TIndexResult::Failed, createError(indexFolder + c.file)};
    if (!stamp.isEmpty() && !WriteIndexStamp(indexFolder, stamp))
        return {TIndexResult::Failed, createError(indexFolder + IndexStampFile)};
    return {};
}

namespace {

// Read in pieces that stay in the cache while they are cut into lines.
constexpr qint64 ReadChunk = 256 * 1024;

struct Line {
    qsizetype start, size;
};

// Cuts [from, to) of the file's bytes into lines as SplitLines does (LF, CR
// and CR LF each end a line) and puts a NUL over every line end, so that each
// line taken out of the buffer ends in one as any byte array does.
class LineCutter {
public:
    // `lines` is emptied and filled; kept from file to file, it is allocated once.
    explicit LineCutter(std::vector<Line> &lines) : lines_(lines) { lines_.clear(); }

    // `bytes` may have moved since the last call.
    void Cut(char *bytes, qsizetype from, qsizetype to) {
        p_ = bytes;
        if (afterCR_ && from < to && p_[from] == '\n') {
            p_[from++] = '\0';
            start_ = from;
        }
        afterCR_ = false;
        if (!std::memchr(p_ + from, '\r', size_t(to - from))) {
            // LF alone: the byte search runs far ahead of a loop over every byte.
            for (char *end = p_ + to, *q = p_ + from;;) {
                char *lf = static_cast<char *>(std::memchr(q, '\n', size_t(end - q)));
                if (!lf)
                    return;
                *lf = '\0';
                lines_.push_back({start_, (lf - p_) - start_});
                start_ = (lf - p_) + 1;
                q = lf + 1;
            }
        }
        for (qsizetype i = from; i < to; ++i) {
            const char c = p_[i];
            if (c != '\r' && c != '\n')
                continue;
            lines_.push_back({start_, i - start_});
            p_[i] = '\0';
            if (c == '\r') {
                if (i + 1 == to)
                    afterCR_ = true;
                else if (p_[i + 1] == '\n')
                    p_[++i] = '\0';
            }
            start_ = i + 1;
        }
    }
    // The lines of the first `size` bytes, the last one without a line end too.
    const std::vector<Line> &Finish(qsizetype size) {
        if (start_ < size)
            lines_.push_back({start_, size - start_});
        return lines_;
    }

private:
    char *p_ = nullptr;
    qsizetype start_ = 0;
    bool afterCR_ = false;
    std::vector<Line> &lines_;
};

// One column file's lines. They share the file's one buffer (each holds a
// reference to it) instead of each getting memory of its own: an index has
// hundreds of thousands of values and is loaded at every start. A value
// changed later is copied out on its own, as with any shared byte array.
// room: the bytes the columns may still take; a file past it, or one of more
// lines than any database has cards, sets tooLarge and is not read further.
bool readColumn(const QString &path, QList<QByteArray> &lines, std::vector<Line> &scratch, qint64 &room,
                bool &tooLarge) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return false;
    if (f.size() > room) {
        tooLarge = true;
        return false;
    }
    // One byte more than the file's size, so that its end is seen without
    // growing the buffer; a file that grows meanwhile is read on to its end
    // or to the room left.
    QByteArray bytes(qMax<qint64>(f.size(), 0) + 1, Qt::Uninitialized);
    LineCutter cutter(scratch);
    qsizetype size = 0;
    for (;;) {
        if (size > room || qsizetype(scratch.size()) > MaxDatabaseCards) {
            tooLarge = true;
            return false;
        }
        if (size == bytes.size())
            bytes.resize(size + ReadChunk);
        const qint64 got = f.read(bytes.data() + size, qMin<qint64>(ReadChunk, bytes.size() - size));
        if (got <= 0)
            break;
        cutter.Cut(bytes.data(), size, size + got);
        size += got;
    }
    room -= size;
    bytes.truncate(size);
    char *const base = bytes.data();
    const std::vector<Line> &found = cutter.Finish(size);
    lines.clear();
    if (found.empty())
        return true;
    lines.reserve(qsizetype(found.size()));
    QByteArray::DataPointer &shared = bytes.data_ptr();
    for (const Line &l : found)
        lines.append(sharedValue(shared, base + l.start, l.size));
    return true;
}

} // namespace

TIndexLoad LoadIndex(const QString &indexFolder, bool starTrek, TIndexColumns &columns, QString *error) {
    columns = TIndexColumns();
    columns.StarTrek = starTrek;
    if (!QFile::exists(indexFolder + TotalFile))
        return TIndexLoad::Absent;
    TIndexColumns loaded;
    loaded.StarTrek = starTrek;
    // One thread: most of the time is the system copying the files into fresh
    // memory, which a thread per column did not make quicker on two cores.
    std::vector<Line> lines;
    qint64 room = MaxIndexBytes;
    for (const ColumnFile &c : ColumnFiles) {
        if (!starTrek && c.starTrekOnly)
            continue;
        bool tooLarge = false;
        if (!readColumn(indexFolder + c.file, loaded.*c.column, lines, room, tooLarge)) {
            // No index this program wrote: it is built again from the cards.
            if (tooLarge)
                return TIndexLoad::Inconsistent;
            if (error)
                *error = openError(indexFolder + c.file);
            return TIndexLoad::Failed;
        }
    }
    const qsizetype count = loaded.cTotal.size();
    for (const ColumnFile &c : ColumnFiles)
        if ((starTrek || !c.starTrekOnly) && (loaded.*c.column).size() != count)
            return TIndexLoad::Inconsistent;
    columns = std::move(loaded);
    return TIndexLoad::Loaded;
}

const QList<QByteArray> *FieldColumn(const TIndexColumns &c, const QString &gameName, const QString &field) {
    if (field == "Whole Card")
        return &c.cTotal;
    if (field == "Card Text")
        return &c.cText;
    if (field == "Card Type")
        return &c.cType;
    if (field == "Card Cost")
        return gameName == "Magic" ? &c.cCost : IsStarTrek(gameName) ? &c.cMana : nullptr;
    if (field == "Converted Mana Cost")
        return &c.cMana;
    if (field == "Card Set" || field == "Set Abbreviation" || field == "Set Number" || field == "Format")
        return &c.cSets;
    if (field == "Card Power & Toughness")
        return &c.cPower;
    if (field == "Integrity")
        return &c.cIntegrity;
    if (field == "Cunning")
        return &c.cCunning;
    if (field == "Strength")
        return &c.cStrength;
    if (field == "Card Color")
        return &c.cColor;
    return nullptr;
}

QByteArray TurnToField(const TIndexColumns &c, const QString &gameName, const QString &field, qsizetype row) {
    const QList<QByteArray> *column = FieldColumn(c, gameName, field);
    if (!column || row < 0 || row >= column->size())
        return {};
    return column->at(row);
}

} // namespace quillmarch
