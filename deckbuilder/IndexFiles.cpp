#include "IndexFiles.h"

#include "CardReader.h"
#include "decks/GameFolder.h"
#include "platform/Compat.h"

#include <QDir>
#include <QFile>
#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace quillmarch {

namespace {

using Column = QList<QByteArray> TIndexColumns::*;

struct ColumnFile {
    const char *file;
    Column column;
    bool starTrekOnly;
};

// Writing order; "cTotal.index" last.
const ColumnFile ColumnFiles[] = {
    {"cName.index", &TIndexColumns::cName, false},          {"cText.index", &TIndexColumns::cText, false},
    {"cType.index", &TIndexColumns::cType, false},          {"cCost.index", &TIndexColumns::cCost, false},
    {"cMana.index", &TIndexColumns::cMana, false},          {"cSets.index", &TIndexColumns::cSets, false},
    {"cPower.index", &TIndexColumns::cPower, false},        {"cColor.index", &TIndexColumns::cColor, false},
    {"cIntegrity.index", &TIndexColumns::cIntegrity, true}, {"cCunning.index", &TIndexColumns::cCunning, true},
    {"cStrength.index", &TIndexColumns::cStrength, true},   {"cTotal.index", &TIndexColumns::cTotal, false},
};

const char TotalFile[] = "cTotal.index";
constexpr qsizetype WriteChunk = 1 << 20;

QString openError(const QString &path) {
    return QStringLiteral("Unable to open file \"%1\"").arg(path);
}
QString createError(const QString &path) {
    return QStringLiteral("Unable to create file \"%1\"").arg(path);
}

} // namespace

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

// One card's line of every column.
struct IndexRow {
    QByteArray name, text, type, cost, mana, sets, power, color, total, integrity, cunning, strength;
};

IndexRow MakeRow(bool starTrek, const QString &fileName, const TCardFile &card) {
    IndexRow r;
    // A file the table program named carries the double quote as "`".
    r.name = RemoveLineBreaks(RevertIllegalCharacters(fileName).replace(QLatin1Char('`'), QLatin1Char('"')).toUtf8());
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
    c.cName.append(r.name);
    c.cText.append(r.text);
    c.cType.append(r.type);
    c.cCost.append(r.cost);
    c.cMana.append(r.mana);
    c.cSets.append(r.sets);
    c.cPower.append(r.power);
    c.cColor.append(r.color);
    if (c.StarTrek) {
        c.cIntegrity.append(r.integrity);
        c.cCunning.append(r.cunning);
        c.cStrength.append(r.strength);
    }
    c.cTotal.append(r.total);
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
    std::atomic<bool> ready{false};
};

// Reads the entries' card files on a few threads, ahead of the caller, who
// takes them in order. Stopping (or destroying) it joins the threads.
class CardReaders {
public:
    CardReaders(const QString &databaseFolder, bool starTrek, const QStringList &fileNames)
        : folder_(databaseFolder), starTrek_(starTrek), names_(fileNames),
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
            c.unreadable = ReadCardFile(folder_, names_[i], card) == TCardReadStatus::Unreadable;
            if (!c.unreadable)
                c.row = MakeRow(starTrek_, names_[i], card);
            c.ready.store(true, std::memory_order_release);
            c.ready.notify_one();
        }
    }
    const QString folder_;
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
    columns = TIndexColumns();
    columns.StarTrek = starTrek;
    if (!QDir(databaseFolder).exists())
        return {TIndexResult::NoDatabase, {}};
    const QStringList entries = ListDatabase(databaseFolder);
    const qsizetype total = entries.size();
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
    CardReaders readers(databaseFolder, starTrek, fileNames);
    for (qsizetype i = 0; i < total; ++i) {
        ReadCard &read = readers.Take(i);
        if (read.unreadable) {
            readers.Stop();
            columns = TIndexColumns();
            columns.StarTrek = starTrek;
            return {TIndexResult::Failed, openError(databaseFolder + fileNames[i] + ".card")};
        }
        AppendRow(columns, read.row);
        read.row = IndexRow();
        if (progress && !progress(i + 1, total))
            return {TIndexResult::Cancelled, {}};
    }
    return {};
}

TIndexResult WriteIndex(const QString &indexFolder, const TIndexColumns &columns) {
    if (!QDir().mkpath(indexFolder))
        return {TIndexResult::Failed, createError(indexFolder)};
    // Without its total file a stale index would be loaded half old, half new.
    QFile::remove(indexFolder + TotalFile);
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
    return {};
}

TIndexLoad LoadIndex(const QString &indexFolder, bool starTrek, TIndexColumns &columns, QString *error) {
    columns = TIndexColumns();
    columns.StarTrek = starTrek;
    if (!QFile::exists(indexFolder + TotalFile))
        return TIndexLoad::Absent;
    TIndexColumns loaded;
    loaded.StarTrek = starTrek;
    std::vector<const ColumnFile *> files;
    for (const ColumnFile &c : ColumnFiles)
        if (starTrek || !c.starTrekOnly)
            files.push_back(&c);
    // Each column is read and cut on its own thread: the program waits for
    // the load at every start.
    std::unique_ptr<std::atomic<bool>[]> read(new std::atomic<bool>[files.size()]);
    {
        std::vector<std::thread> readers;
        for (size_t k = 0; k < files.size(); ++k)
            readers.emplace_back([&, k] {
                QFile f(indexFolder + files[k]->file);
                read[k] = f.open(QIODevice::ReadOnly);
                if (read[k])
                    loaded.*files[k]->column = SplitLines(f.readAll());
            });
        for (std::thread &t : readers)
            t.join();
    }
    for (size_t k = 0; k < files.size(); ++k)
        if (!read[k]) {
            if (error)
                *error = openError(indexFolder + files[k]->file);
            return TIndexLoad::Failed;
        }
    const qsizetype count = loaded.cTotal.size();
    for (const ColumnFile *c : files)
        if ((loaded.*c->column).size() != count)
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
