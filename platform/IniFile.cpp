/*
 * Treats an INI file as a list of text lines, so that a write leaves the lines it does not concern
 * in their order. Single values are read through lookup and listings through load; both answer
 * from the disk or, in a snapshot, from memory. The writing methods start from readFile even in a
 * snapshot, change the lines and pass them to save, which replaces the whole file and then
 * refreshes the snapshot. Where a key occurs twice in a section, the first one is the one read.
 */
#include "IniFile.h"

#include "Compat.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include "PrivateFiles.h"

namespace {

// Blanks outside and just inside the brackets do not count: " [ Main ] " names "Main". "[]" is a
// section too, with an empty name.
bool isSectionLine(const QString &line, QString *name) {
    const QString t = line.trimmed();
    if (t.size() < 2 || !t.startsWith('[') || !t.endsWith(']'))
        return false;
    if (name)
        *name = t.mid(1, t.size() - 2).trimmed();
    return true;
}

bool isComment(const QString &line) {
    const QString t = line.trimmed();
    return t.isEmpty() || t.startsWith(';') || t.startsWith('#');
}

// Splits "key=value" at the first "="; false for lines without one.
bool splitEntry(const QString &line, QString *key, QString *value) {
    if (isComment(line))
        return false;
    // Only the key is trimmed: "Name = Bob" gives the key "Name" and the value " Bob" with its
    // blank.
    const qsizetype eq = line.indexOf('=');
    if (eq < 0)
        return false;
    *key = line.left(eq).trimmed();
    *value = line.mid(eq + 1);
    return true;
}

bool sameName(const QString &a, const QString &b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// A section and key as sameName() compares them.
QString entryKey(const QString &section, const QString &key) {
    // Lines from the file hold no line break, so the "\n" keeps the pairs "ab", "c" and "a", "bc"
    // from sharing one hash key.
    return section.toCaseFolded() + QLatin1Char('\n') + key.toCaseFolded();
}

} // namespace

TIniFile::TIniFile(const QString &fileName) : fileName_(fileName) {}

TIniFile TIniFile::Snapshot() const {
    TIniFile copy(fileName_);
    // Calls readFile rather than load, so a snapshot taken from a snapshot is read afresh from the
    // disk.
    copy.takeSnapshot(readFile());
    return copy;
}

void TIniFile::takeSnapshot(const QStringList &lines) {
    snapshot_ = lines;
    snapshotTaken_ = true;
    // save calls this again on a snapshot already filled; values of deleted keys would otherwise
    // linger.
    snapshotValues_.clear();
    QString section;
    bool inSection = false; // entries before the first section belong to none
    for (const QString &line : lines) {
        QString name, k, v;
        if (isSectionLine(line, &name)) {
            section = name;
            inSection = true;
        } else if (inSection && splitEntry(line, &k, &v)) {
            // The first one answers, as when the file is read.
            const QString at = entryKey(section, k);
            if (!snapshotValues_.contains(at))
                snapshotValues_.insert(at, v);
        }
    }
}

QStringList TIniFile::load() const {
    return snapshotTaken_ ? snapshot_ : readFile();
}

QStringList TIniFile::readFile() const {
    QFile f(fileName_);
    // A file that cannot be opened, such as one not made yet, reads as no lines: lookups then give
    // the caller's fallback.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QByteArray raw = f.readAll();
    // The byte order mark belongs to no line. save does not write it back, so it is gone after the
    // first rewrite.
    if (raw.startsWith("\xEF\xBB\xBF"))
        raw.remove(0, 3);
    return SplitLines(QString::fromUtf8(raw));
}

bool TIniFile::save(const QStringList &lines) {
    MakePrivateFolder(QFileInfo(fileName_).absolutePath());
    // QSaveFile collects the text in a temporary file and replaces the real one only at commit, so
    // each early return leaves the old file as it was. MakePrivate comes before any content is
    // written.
    QSaveFile f(fileName_);
    // Settings may hold a user's name, servers and passwords.
    if (!f.open(QIODevice::WriteOnly) || !MakePrivate(f))
        return false;
    QByteArray out;
    for (const QString &line : lines)
        out += line.toUtf8() + '\n';
    // The result needs no check here: QSaveFile remembers a failed write and commit then returns
    // false.
    f.write(out);
    if (!f.commit())
        return false;
    // Done only after the commit, so a failed write leaves the snapshot with its former lines.
    if (snapshotTaken_)
        takeSnapshot(lines);
    return true;
}

bool TIniFile::find(const QStringList &lines, const QString &section, const QString &key, QString *value) const {
    bool inSection = false;
    bool found = false;
    for (const QString &line : lines) {
        QString name;
        if (isSectionLine(line, &name)) {
            // Set anew at each header, so sections of the same name are searched one after another
            // as if they were one.
            inSection = sameName(name, section);
            continue;
        }
        QString k, v;
        if (inSection && splitEntry(line, &k, &v) && sameName(k, key)) {
            if (value)
                *value = v;
            return true;
        }
    }
    return found;
}

bool TIniFile::lookup(const QString &section, const QString &key, QString *value) const {
    if (!snapshotTaken_)
        return find(readFile(), section, key, value);
    const auto found = snapshotValues_.constFind(entryKey(section, key));
    if (found == snapshotValues_.constEnd())
        return false;
    if (value)
        *value = *found;
    return true;
}

QString TIniFile::ReadString(const QString &section, const QString &key, const QString &fallback) const {
    QString value;
    return lookup(section, key, &value) ? value : fallback;
}

qint32 TIniFile::ReadInteger(const QString &section, const QString &key, qint32 fallback) const {
    QString value;
    if (!lookup(section, key, &value))
        return fallback;
    return StrToIntDef(value, fallback);
}

bool TIniFile::ReadBool(const QString &section, const QString &key, bool fallback) const {
    QString value;
    if (!lookup(section, key, &value))
        return fallback;
    return StrToBoolDef(value, fallback);
}

bool TIniFile::WriteString(const QString &section, const QString &key, const QString &rawValue) {
    // A line break would end the value and start a bogus entry.
    QString value = rawValue;
    // CR LF goes first so that it becomes one blank, not two.
    value.replace("\r\n", " ").replace('\r', ' ').replace('\n', ' ');
    QStringList lines = readFile();
    int sectionLine = -1;
    int lastEntry = -1;
    bool inSection = false;
    for (int i = 0; i < lines.size(); ++i) {
        QString name;
        if (isSectionLine(lines[i], &name)) {
            // The search ends with the first section of that name. An entry added there is still
            // the one read later, since it comes before any in a repeated section.
            if (inSection)
                break;
            inSection = sameName(name, section);
            if (inSection)
                sectionLine = lastEntry = i;
            continue;
        }
        QString k, v;
        if (inSection && splitEntry(lines[i], &k, &v)) {
            if (sameName(k, key)) {
                // The same entry again in a file that is private already:
                // it stays as it is (a rewrite costs a flush to the disk).
                const QFileInfo file(fileName_);
                constexpr auto others =
                    QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther;
                // The file's own spelling of the key is kept. The whole line is compared, so "Name
                // =1" differs from "Name=1" and is rewritten. With no write attempted, isWritable
                // supplies the answer save would have given.
                if (lines[i] == k + "=" + value && !(file.permissions() & others))
                    return file.isWritable();
                lines[i] = k + "=" + value;
                return save(lines);
            }
            lastEntry = i;
        }
    }
    const QString entry = key + "=" + value;
    if (sectionLine < 0) {
        // A blank line sets the new section apart, unless the file is empty or already ends in
        // one.
        if (!lines.isEmpty() && !lines.last().trimmed().isEmpty())
            lines.append(QString());
        lines.append("[" + section + "]");
        lines.append(entry);
    } else {
        // lastEntry is the section's last entry, or its header when it has none. With "[A]",
        // "x=1", "", "[B]" it is 1, so the new entry goes in at 2, above the blank line.
        lines.insert(lastEntry + 1, entry);
    }
    return save(lines);
}

bool TIniFile::WriteInteger(const QString &section, const QString &key, qint64 value) {
    return WriteString(section, key, QString::number(value));
}

bool TIniFile::WriteBool(const QString &section, const QString &key, bool value) {
    return WriteString(section, key, value ? "1" : "0");
}

bool TIniFile::SectionExists(const QString &section) const {
    return ReadSections().contains(section, Qt::CaseInsensitive);
}

bool TIniFile::ValueExists(const QString &section, const QString &key) const {
    // The null pointer asks only whether the entry is there; one with an empty value counts as
    // existing.
    return lookup(section, key, nullptr);
}

QStringList TIniFile::ReadSections() const {
    QStringList out;
    for (const QString &line : load()) {
        QString name;
        if (isSectionLine(line, &name))
            out.append(name);
    }
    return out;
}

// A key that occurs twice is listed twice, in the file's spelling, and repeated sections of the
// name are run together.
QStringList TIniFile::ReadSection(const QString &section) const {
    QStringList keys;
    bool inSection = false;
    for (const QString &line : load()) {
        QString name;
        if (isSectionLine(line, &name)) {
            inSection = sameName(name, section);
            continue;
        }
        QString k, v;
        if (inSection && splitEntry(line, &k, &v))
            keys.append(k);
    }
    return keys;
}

QList<TIniLine> TIniFile::Lines() const {
    QList<TIniLine> out;
    QString section;
    int number = 0;
    for (const QString &text : load()) {
        TIniLine line;
        line.Number = ++number;
        line.Text = text;
        QString name, value;
        // The order of the tests matters: isComment also accepts blank lines, so those are sorted
        // out first, and "[a=b]" must be taken as a section before splitEntry sees its "=".
        if (text.trimmed().isEmpty()) {
            line.LineKind = TIniLine::BlankLine;
        } else if (isComment(text)) {
            line.LineKind = TIniLine::CommentLine;
        } else if (isSectionLine(text, &name)) {
            line.LineKind = TIniLine::SectionLine;
            section = name;
        } else if (splitEntry(text, &line.Key, &value)) {
            line.LineKind = TIniLine::EntryLine;
        } else {
            line.LineKind = TIniLine::OtherLine;
        }
        // Assigned after the tests, so that a header line already carries its own name.
        line.Section = section;
        out.append(line);
    }
    return out;
}

bool TIniFile::DeleteKey(const QString &section, const QString &key) {
    QStringList lines = readFile();
    bool inSection = false;
    for (int i = 0; i < lines.size(); ++i) {
        QString name;
        if (isSectionLine(lines[i], &name)) {
            inSection = sameName(name, section);
            continue;
        }
        QString k, v;
        if (inSection && splitEntry(lines[i], &k, &v) && sameName(k, key)) {
            lines.removeAt(i);
            return save(lines);
        }
    }
    // A key that is not there counts as deleted, and the file is not rewritten.
    return true;
}

// Drops each section of that name with its header, comments and blank lines, up to the next
// header. The file is rewritten even when no section matched.
bool TIniFile::EraseSection(const QString &section) {
    QStringList lines = readFile();
    QStringList kept;
    bool inSection = false;
    for (const QString &line : lines) {
        QString name;
        if (isSectionLine(line, &name))
            inSection = sameName(name, section);
        if (!inSection)
            kept.append(line);
    }
    return save(kept);
}
