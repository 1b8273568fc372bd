/*
 * Finds, reads and interprets the text files that describe a game's cards. A card name becomes a
 * file name through CardLookupName, CardFilePath picks the file among the folders that may hold
 * it, and ReadCardLines delivers its lines, which the field and text functions then take apart
 * without touching the disk. Tokens held in memory and answers remembered in TGameFolder can stand
 * in for the disk lookup. Token cards are written in the same format they are read in, and the set
 * codes of numbered expansions come from a separate list.
 */
#include "CardDatabase.h"

#include "core/CardRules.h"
#include "platform/BoundedFile.h"
#include "platform/Compat.h"
#include "platform/PrivateFiles.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QSaveFile>
#include <QStringDecoder>

namespace {

// Each character pairs with the one at the same position in escapeChars, so both strings must keep
// the same length and order.
const QString kPlainChars = QStringLiteral(":/\"?!");

// The quote's escape varies between callers, but it must stay third, opposite the double quote of
// kPlainChars.
QString escapeChars(QChar quoteEscape) {
    return QStringLiteral(";]") + quoteEscape + QStringLiteral("~#");
}

// Letter-case-blind lookup of file names in one folder. The listing is kept
// until the folder changes, so a deck of unknown cards costs one listing.
class CaseBlindIndex {
public:
    // Returns the name as it is spelt on disk, or an empty string when the folder or the file is
    // absent. The lock is held while the folder is listed, so other threads wait for the listing
    // instead of using a half-filled one.
    QString find(const QString &folder, const QString &fileName) {
        const QFileInfo info(folder);
        if (!info.isDir())
            return QString();
        const QDateTime stamp = info.lastModified().toUTC();
        QMutexLocker lock(&mutex_);
        // The reference into the hash stays valid because nothing else can insert into listings_
        // while the lock is held.
        Listing &listing = listings_[folder];
        // A listing taken within a clock tick of the folder's last change may
        // miss a file written right after it with the same time stamp.
        if (!listing.valid || listing.stamp != stamp || listing.taken < stamp.addMSecs(100)) {
            listing.names.clear();
            const QStringList entries = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
            // Files whose names differ only in letter case share one key, and the one listed later
            // replaces the earlier.
            for (const QString &entry : entries)
                listing.names.insert(entry.toCaseFolded(), entry);
            listing.stamp = stamp;
            listing.taken = QDateTime::currentDateTimeUtc();
            listing.valid = true;
        }
        return listing.names.value(fileName.toCaseFolded());
    }

private:
    struct Listing {
        bool valid = false;
        QDateTime stamp;
        QDateTime taken;
        QHash<QString, QString> names;
    };
    QMutex mutex_;
    QHash<QString, Listing> listings_;
};

CaseBlindIndex &caseBlindIndex() {
    static CaseBlindIndex index;
    return index;
}

QString databaseFolder(const TGameFolder &folder) {
    return GameSubfolder(folder, QStringLiteral("Database"));
}

// One pass per character pair, in order.
QString replaceEach(QString text, const QString &from, const QString &to) {
    // No character stands in both sets, so a later pass never changes what an earlier one wrote.
    for (int i = 0; i < from.size(); ++i)
        text.replace(from[i], to[i]);
    return text;
}

} // namespace

QString FixIllegalCharacters(const QString &name, QChar quoteEscape) {
    return replaceEach(name, kPlainChars, escapeChars(quoteEscape));
}

// Not an exact inverse: a name that itself held "#" comes back with "!" in its place.
QString RevertIllegalCharacters(const QString &fileName, QChar quoteEscape) {
    return replaceEach(fileName, escapeChars(quoteEscape), kPlainChars);
}

// Reverting first means the escaped forms vanish too: "A ]] B" turns into "A // B" and then "A
// B", with two blanks left.
QString RemoveIllegalCharacters(const QString &name) {
    QString out = RevertIllegalCharacters(name);
    for (QChar c : kPlainChars)
        out.remove(c);
    return out;
}

// Only the first slash is turned into " ]] ", and a split name gets no other escaping. "A/B/C"
// becomes "A ]] B/C", whose remaining slash makes CardFilePath and WriteTokenCardFile refuse it.
QString CardLookupName(const QString &cardName) {
    const qsizetype slash = cardName.indexOf(QLatin1Char('/'));
    if (slash >= 0)
        return cardName.left(slash) + QStringLiteral(" ]] ") + cardName.mid(slash + 1);
    return FixIllegalCharacters(cardName);
}

namespace {
// The card's file in one folder, by the lookup rules.
QString cardFileIn(const QString &dir, const QString &fileName, const QString &cardName) {
    // The folder is joined to the name directly, so dir has to end in a slash.
    const QString exact = dir + fileName;
    if (QFileInfo(exact).isFile())
        return exact;
    // The listing is consulted only after the exact name failed, which keeps the usual case down
    // to one file check.
    const QString found = caseBlindIndex().find(dir, fileName);
    if (!found.isEmpty())
        return dir + found;
    // The deck builder writes a double quote of a file name as "^".
    if (cardName.contains(QLatin1Char('"')) && !cardName.contains(QLatin1Char('/'))) {
        // This spelling is tried last and only letter for letter. Split names are left out because
        // their lookup name never escapes the quote.
        const QString builders = dir + FixIllegalCharacters(cardName, QLatin1Char('^')) + QStringLiteral(".card");
        if (QFileInfo(builders).isFile())
            return builders;
    }
    return QString();
}
} // namespace

QString CardFilePath(const TGameFolder &folder, const QString &cardName) {
    const QString fileName = CardLookupName(cardName) + QStringLiteral(".card");
    // A second slash of a split name (or any slash or NUL a name smuggles in)
    // would make a path into another folder: such a name has no card file.
    if (fileName.contains(QLatin1Char('/')) || fileName.contains(QChar(0)))
        return QString();
    // The user's own card file wins over the bundled one; tokens made here
    // come last, so one never hides a card of the database.
    QStringList dirs;
    // When both folders are the same, the database folder added below already covers it, so it is
    // not searched twice.
    if (!folder.UserFolder.isEmpty() && folder.UserFolder != folder.DataFolder)
        dirs.append(UserGameSubfolder(folder, QStringLiteral("Database")));
    dirs.append(databaseFolder(folder));
    dirs.append(TokensFolder(folder));
    for (const QString &dir : std::as_const(dirs)) {
        const QString path = cardFileIn(dir, fileName, cardName);
        if (!path.isEmpty())
            return path;
    }
    return QString();
}

QString DecodeText(const QByteArray &bytes) {
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8.decode(bytes);
    // One invalid sequence sends the whole file to Latin-1, so a text is never a mixture of both
    // encodings. Latin-1 gives every byte a character and cannot fail.
    if (utf8.hasError())
        return QString::fromLatin1(bytes);
    return text;
}

QString DeckTextProblem(const QByteArray &bytes) {
    int line = 1;
    for (const char c : bytes) {
        // Plain char may be signed; without the cast, bytes from 0x80 up could count as negative
        // and be refused as control characters, although both accepted encodings use them.
        const auto u = static_cast<unsigned char>(c);
        if (u == '\n')
            ++line;
        else if (u < 0x20 && u != '\t' && u != '\r' && u != '\f' && u != 0x1A)
            return QStringLiteral("it holds a control character (code %1) on line %2, so it is no text file")
                .arg(u)
                .arg(line);
    }
    return {};
}

// On failure the caller's lines are left as they were, and error may be null.
bool ReadTextLines(const QString &path, QStringList &lines, QString *error) {
    QByteArray bytes;
    QString reason;
    if (!ReadBoundedFile(path, MaxCardFileBytes, QStringLiteral("card file"), bytes, reason)) {
        if (error)
            *error = reason;
        return false;
    }
    lines = SplitLines(DecodeText(bytes));
    return true;
}

// Asks three sources in order: tokens in memory, answers already remembered, then the disk. The
// first that knows the card decides.
bool ReadCardLines(const TGameFolder &folder, const QString &cardName, QStringList &lines, QString *error) {
    if (folder.TokenCards) {
        const auto token = folder.TokenCards->constFind(TokenCardKey(cardName));
        if (token != folder.TokenCards->constEnd()) {
            lines = *token;
            return true;
        }
    }
    if (folder.Answers) {
        const auto known = folder.Answers->CardLines.constFind(cardName);
        if (known != folder.Answers->CardLines.cend()) {
            // An entry without a value records that the card could not be read, so a missing card
            // is not searched for again; lines then comes back empty.
            lines = known->value_or(QStringList());
            return known->has_value();
        }
    }
    const QString path = CardFilePath(folder, cardName);
    // Cleared before the read, so a failed lookup does not leave another card's lines with the
    // caller.
    lines.clear();
    const bool read = !path.isEmpty() && ReadTextLines(path, lines, error);
    if (folder.Answers)
        folder.Answers->CardLines.insert(cardName, read ? std::optional<QStringList>(lines) : std::nullopt);
    return read;
}

QString CardFieldFromLines(const QStringList &lines, const QString &field) {
    const QString key = field + QLatin1Char(':');
    QString value = QStringLiteral(" ");
    for (const QString &line : lines) {
        // The key is matched with its colon and in exact letter case. The loop goes on after a
        // match, which is what lets the last line win.
        if (!line.contains(key))
            continue;
        const int colon = Pos(QStringLiteral(":"), line);
        // The character right after the colon (normally the blank) is dropped.
        value = line.size() - colon >= 2 ? line.mid(colon + 1) : QStringLiteral(" ");
    }
    return value;
}

// Unlike other fields, the first "Text:" line wins, and every line below it joins the text even if
// it looks like a field. The closing line feed is added even when the text is empty.
QString CardTextFromLines(const QStringList &lines) {
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (!lines[i].contains(QStringLiteral("Text:")))
            continue;
        const int colon = Pos(QStringLiteral(":"), lines[i]);
        QString text = Copy(lines[i], colon + 2, int(lines[i].size()));
        for (qsizetype j = i + 1; j < lines.size(); ++j)
            text += QLatin1Char(' ') + lines[j];
        return text + QLatin1Char('\n');
    }
    return QString();
}

QString GetCardInfo(const TGameFolder &folder, const QString &cardName, const QString &field) {
    QStringList lines;
    if (!ReadCardLines(folder, cardName, lines))
        return QString();
    return CardFieldFromLines(lines, field);
}

// Reads the lines once and takes every field from them. Each value is checked before it is kept,
// so a refused one costs the card only that field and not the rest.
TCardFileTexts ReadCardFileTexts(const TGameFolder &folder, const QString &cardName) {
    TCardFileTexts file;
    QStringList lines;
    QString unread;
    if (!ReadCardLines(folder, cardName, lines, &unread)) {
        // A file there that is refused (too large, a pipe) is said; the card
        // is taken as one without a file.
        if (!unread.isEmpty()) {
            file.Path = CardFilePath(folder, cardName);
            file.Problems.append(unread);
        }
        return file;
    }
    file.Found = true;
    const QString missing = QStringLiteral(" ");
    // The replacement equals what a file lacking the line would give: an empty string for the
    // rules text, a single blank for the other fields.
    auto keep = [&](QString &value, const QString &problem, const QString &leftOut) {
        if (problem.isEmpty())
            return;
        file.Problems.append(problem);
        value = leftOut;
    };
    file.Text = CardTextFromLines(lines);
    keep(file.Text, CardTextProblem(TCardText::Text, file.Text), QString());
    file.Color = CardFieldFromLines(lines, QStringLiteral("Color"));
    keep(file.Color, CardColourProblem(file.Color), missing);
    file.Cost = CardFieldFromLines(lines, QStringLiteral("Cost"));
    keep(file.Cost, CardTextProblem(TCardText::Cost, file.Cost), missing);
    file.Kind = CardFieldFromLines(lines, QStringLiteral("Type"));
    keep(file.Kind, CardTextProblem(TCardText::Kind, file.Kind), missing);
    file.Points = CardFieldFromLines(lines, QStringLiteral("Power"));
    keep(file.Points, CardTextProblem(TCardText::Points, file.Points), missing);
    // Transforming makes the transform name the card's name.
    file.Transform = CardFieldFromLines(lines, QStringLiteral("Transform"));
    QString transform = CardTextProblem(TCardText::Transform, file.Transform);
    // The name rule is asked only if the text rule found nothing, so at most one problem is
    // reported for this field.
    if (transform.isEmpty() && !CardNameProblem(file.Transform).isEmpty())
        transform = QStringLiteral("the transform name is not acceptable as a card name");
    keep(file.Transform, transform, missing);
    file.Transform = TransformName(file.Transform);
    // The last three characters pick the last set listed: "Sets: LEA, 4ED" gives "4ED".
    file.Set = CardFieldFromLines(lines, QStringLiteral("Sets")).trimmed().right(3);
    file.SetProblem = SetCodeProblem(file.Set);
    if (!file.SetProblem.isEmpty())
        file.Set.clear();
    // The path serves the report of a problem, so a card without one is spared this extra lookup.
    if (!file.Problems.isEmpty() || !file.SetProblem.isEmpty())
        file.Path = CardFilePath(folder, cardName);
    return file;
}

QString GetCardText(const TGameFolder &folder, const QString &cardName) {
    QStringList lines;
    if (!ReadCardLines(folder, cardName, lines))
        return QString();
    return CardTextFromLines(lines);
}

namespace {
QString tokenCardContent(const QString &name, const QString &color, const QString &cost, const QString &type,
                         const QString &power, const QString &text) {
    // Passing all four values in one arg call matters: chained calls would also replace a "%2"
    // that happens to stand in the card's name.
    QString content =
        QStringLiteral("Name: %1\nColor: %2\nCost: %3\nSets: TK\nType: %4\n").arg(name, color, cost, type);
    if (!power.isEmpty())
        content += QStringLiteral("Power: %1\n").arg(power);
    // Text has to stay the last field, since reading it takes in every line that follows.
    content += QStringLiteral("Text: %1\n").arg(text);
    return content;
}
} // namespace

QStringList TokenCardLines(const QString &name, const QString &color, const QString &cost, const QString &type,
                           const QString &power, const QString &text) {
    // Splits the very content that goes to disk, so a token held in memory reads like one loaded
    // from its file.
    return SplitLines(tokenCardContent(name, color, cost, type, power, text));
}

// Lowercasing makes the lookup in memory blind to letter case. Escaping comes first, so "Who?" and
// "who~" share the key "who~".
QString TokenCardKey(const QString &name) {
    return CardLookupName(name).toLower();
}

bool WriteTokenCardFile(const TGameFolder &folder, const QString &name, const QString &color, const QString &cost,
                        const QString &type, const QString &power, const QString &text, QString *error) {
    const QString fileName = CardLookupName(name) + QStringLiteral(".card");
    if (fileName.contains(QLatin1Char('/')) || fileName.contains(QChar(0))) {
        if (error)
            *error = QStringLiteral("\"%1\" cannot be the name of a card file.").arg(name);
        return false;
    }
    const QString content = tokenCardContent(name, color, cost, type, power, text);
    const QString tokens = TokensFolder(folder);
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves an existing token file intact. Nothing is opened yet, which is why the folder
    // can be made afterwards.
    QSaveFile file(tokens + fileName);
    if (!MakePrivateFolder(tokens)) {
        if (error)
            *error = QStringLiteral("Cannot create the folder \"%1\".").arg(tokens);
        return false;
    }
    // The order counts: access is restricted before any content is written, and commit runs only
    // if all earlier steps succeeded.
    if (!file.open(QIODevice::WriteOnly) || !MakePrivate(file) || file.write(content.toUtf8()) < 0 || !file.commit()) {
        if (error)
            *error = QStringLiteral("Cannot write \"%1\": %2").arg(file.fileName(), file.errorString());
        return false;
    }
    // Earlier copies wrote tokens into the card database, where such a file
    // would hide the new one and be listed as a card: it goes.
    const QString older = UserGameSubfolder(folder, QStringLiteral("Database")) + fileName;
    QStringList lines;
    // Only a file whose whole "Sets" value is TK is removed, so a user's own card of the same name
    // stays. This runs after the commit, when the new file is already in place.
    if (QFileInfo(older).isFile() && ReadTextLines(older, lines) &&
        CardFieldFromLines(lines, QStringLiteral("Sets")).trimmed() == QLatin1String("TK"))
        QFile::remove(older);
    return true;
}

QString ByteToSet(const TGameFolder &folder, quint8 expansion, const QString &cardName, QString *error) {
    // Zero is handled first, which also keeps the index expansion - 1 below from becoming
    // negative.
    if (expansion == 0)
        return GetCardInfo(folder, cardName, QStringLiteral("Sets")).right(3);
    const QString path = GameSubfolder(folder, QStringLiteral("Expansions")) + QStringLiteral("Expansions.txt");
    QStringList lines;
    if (!QFileInfo(path).isFile() || !ReadTextLines(path, lines)) {
        if (error)
            *error = QStringLiteral("The expansion list %1 is missing: cards of old decks get no set code.").arg(path);
        return QString();
    }
    // Numbers count from 1: with a list of two lines, 2 takes the second line and 3 is reported as
    // unknown.
    if (expansion > lines.size()) {
        if (error)
            *error = QStringLiteral("Unknown expansion number %1 (%2 lists %3): such cards get no set code.")
                         .arg(expansion)
                         .arg(path)
                         .arg(lines.size());
        return QString();
    }
    return lines[expansion - 1].left(3);
}
