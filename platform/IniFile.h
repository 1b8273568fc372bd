#pragma once
// INI file with the old runtime's semantics: section and key names match
// without regard to case, a value is everything after the first "=" up to the
// line's end (no quoting, commas and "=" kept), a missing key gives the
// caller's default, and the file is read or rewritten at every call so that
// several windows and programs may share it.
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

// One line of the file as the reader takes it.
struct TIniLine {
    enum Kind { BlankLine, CommentLine, SectionLine, EntryLine, OtherLine } LineKind = BlankLine;
    int Number = 0;  // 1 is the first
    QString Section; // the section it is in ("" above the first); a SectionLine's own name
    QString Key;     // an EntryLine's
    QString Text;    // the whole line
};

class TIniFile {
public:
    explicit TIniFile(const QString &fileName);

    QString FileName() const { return fileName_; }

    // A copy whose reads answer from the file as it is now, read once: for
    // reading many keys in one go. Its writes still go to the file.
    TIniFile Snapshot() const;

    QString ReadString(const QString &section, const QString &key, const QString &fallback) const;
    // Decimal (or "$" hex) integer; a value that is not a number gives the default.
    qint32 ReadInteger(const QString &section, const QString &key, qint32 fallback) const;
    // "0" false, other numbers true, "true"/"false" in any case; else the default.
    bool ReadBool(const QString &section, const QString &key, bool fallback) const;

    // Writes return false when the file cannot be written.
    bool WriteString(const QString &section, const QString &key, const QString &value);
    bool WriteInteger(const QString &section, const QString &key, qint64 value);
    // Written "1"/"0" as the old INI class did.
    bool WriteBool(const QString &section, const QString &key, bool value);

    bool SectionExists(const QString &section) const;
    bool ValueExists(const QString &section, const QString &key) const;
    QStringList ReadSections() const;
    QStringList ReadSection(const QString &section) const; // key names in file order
    // Every line, for a caller that tells the user what the reader passes
    // over: OtherLine lines (no [section], no key=value), entries above every
    // section, keys no one reads.
    QList<TIniLine> Lines() const;
    bool DeleteKey(const QString &section, const QString &key);
    bool EraseSection(const QString &section);

private:
    QStringList load() const;
    QStringList readFile() const;
    bool save(const QStringList &lines);
    bool find(const QStringList &lines, const QString &section, const QString &key, QString *value) const;
    bool lookup(const QString &section, const QString &key, QString *value) const;
    void takeSnapshot(const QStringList &lines);

    QString fileName_;
    QStringList snapshot_;
    // The snapshot's first value of each section and key, by their folded names.
    QHash<QString, QString> snapshotValues_;
    bool snapshotTaken_ = false;
};
