/*
 * Finds a card's file from its name and answers questions about its contents. A name is escaped to
 * a file name, a database folder is chosen for it, and the file is read once into a byte string
 * with line spans laid over it. Field values, rules text and cost are then searched for in those
 * spans. The free readers at the end ignore the read status, because a card that could not be read
 * is left as Missing(), which still answers: empty text, and "0" for the cost.
 */
#include "CardReader.h"

#include "decks/CardDatabase.h"
#include "platform/BoundedFile.h"
#include "platform/Compat.h"

#include <QFileInfo>

namespace quillmarch {

namespace {

// This program's file names carry the double quote as "^".
constexpr QLatin1Char QuoteEscape('^');

// The value of a matching line: from the second byte after the first colon.
QByteArray valueAfterColon(QByteArrayView line, bool blankWhenShort) {
    // Callers pass only lines known to hold a colon. In "Name: Elf" the colon is at 4 and four
    // bytes follow it, so the value starts at 6 and is "Elf"; the byte between is skipped without
    // being looked at.
    const qsizetype colon = line.indexOf(':');
    if (line.size() - colon - 1 >= 2)
        return line.sliced(colon + 2).toByteArray();
    return blankWhenShort ? QByteArray(" ") : QByteArray();
}

QByteArray missingFieldValue(const QByteArray &field) {
    return field == "Color" ? QByteArray("Black") : QByteArray();
}

} // namespace

QString FixIllegalCharacters(const QString &cardName) {
    return ::FixIllegalCharacters(cardName, QuoteEscape);
}

QString RevertIllegalCharacters(const QString &fileName) {
    return ::RevertIllegalCharacters(fileName, QuoteEscape);
}

// The disk is asked only for a name with a double quote. A "B" C is tried as A ^B^ C and then as A
// `B` C; when neither file exists the first form comes back, so a result is no proof that the file
// is there.
QString CardFileName(const QString &databaseFolder, const QString &cardName) {
    const QString own = quillmarch::FixIllegalCharacters(cardName);
    if (!cardName.contains(QLatin1Char('"')) || QFileInfo::exists(databaseFolder + own + ".card"))
        return own;
    const QString tables = ::FixIllegalCharacters(cardName, QLatin1Char('`'));
    return QFileInfo::exists(databaseFolder + tables + ".card") ? tables : own;
}

QStringList DatabaseFolders(const TGameFolder &game) {
    const QString bundled = GameSubfolder(game, QStringLiteral("Database"));
    const QString own = UserGameSubfolder(game, QStringLiteral("Database"));
    if (own == bundled)
        return {bundled};
    return {own, bundled};
}

QString DatabaseFolderFor(const TGameFolder &game, const QString &cardName) {
    const QStringList folders = DatabaseFolders(game);
    // The file name is worked out anew for each folder, since the two may hold the same card under
    // different escapes. A single folder is returned without a look at the disk, and a card found
    // in neither gets the last folder, so callers have a folder to build a path from.
    for (const QString &folder : folders)
        if (folders.size() == 1 || QFileInfo::exists(folder + CardFileName(folder, cardName) + ".card"))
            return folder;
    return folders.last();
}

QByteArray RemoveLineBreaks(const QByteArray &text) {
    if (!text.contains('\r') && !text.contains('\n'))
        return text;
    QByteArray s = text;
    s.replace("\r\n", "");
    s.replace('\r', "");
    s.replace('\n', "");
    return s;
}

int ConvertedCost(const QByteArray &costText) {
    QByteArray cost = costText;
    int count = 0;
    // Each pass removes the "/P)" it found, so the loop ends even when fewer
    // than two bytes stand before it.
    for (int p = Pos("/P)", cost); p > 0; p = Pos("/P)", cost)) {
        // Positions count from 1. In "2(W/P)U" the "/P)" is at 4, so five bytes go from 2 on,
        // leaving "2U": 1 for the group, 2 for the digit and 1 for the letter make 4. The lower
        // bound of 1 covers a "/P)" at the very start.
        const int from = qMax(1, p - 2);
        Delete(cost, from, p - from + 3);
        ++count;
    }
    for (char c : cost) {
        if (c >= '0' && c <= '9')
            count += c - '0';
        else if (c != 'X')
            count += 1;
    }
    return count;
}

TCardFile TCardFile::FromBytes(const QByteArray &content) {
    TCardFile card;
    card.exists_ = true;
    card.content_ = content;
    const qsizetype n = content.size();
    const char *data = content.constData();
    qsizetype start = 0;
    for (qsizetype i = 0; i < n; ++i) {
        if (data[i] == '\r' || data[i] == '\n') {
            card.starts_.append(start);
            card.lengths_.append(i - start);
            // The LF of a CR LF pair is stepped over, or it would end a second, empty line. "a",
            // CR, LF, "b" gives the spans (0, 1) and (3, 1).
            if (data[i] == '\r' && i + 1 < n && data[i + 1] == '\n')
                ++i;
            start = i + 1;
        }
    }
    // The last line may lack a line break. Content that ends in one adds no empty line here.
    if (start < n) {
        card.starts_.append(start);
        card.lengths_.append(n - start);
    }
    return card;
}

TCardFile TCardFile::Missing() {
    return TCardFile();
}

QByteArray TCardFile::Info(const QByteArray &field) const {
    return Infos({field}).first();
}

QList<QByteArray> TCardFile::Infos(const QList<QByteArray> &fields) const {
    QList<QByteArray> values(fields.size());
    // Leaving before the defaults are filled in keeps a missing card ("" for "Color") apart from a
    // card without a colour ("Black").
    if (!exists_)
        return values;
    // A line holds "<field>:" exactly when one of its colons follows the
    // field name, so looking back from each colon finds every field at once.
    QVarLengthArray<qsizetype, 16> lastMatch(fields.size(), -1);
    for (qsizetype i = 0; i < starts_.size(); ++i) {
        const QByteArrayView l = line(i);
        for (qsizetype colon = l.indexOf(':'); colon >= 0; colon = l.indexOf(':', colon + 1))
            for (qsizetype f = 0; f < fields.size(); ++f)
                if (colon >= fields[f].size() && l.sliced(colon - fields[f].size(), fields[f].size()) == fields[f])
                    lastMatch[f] = i;
    }
    for (qsizetype f = 0; f < fields.size(); ++f)
        values[f] = lastMatch[f] < 0 ? missingFieldValue(fields[f]) : valueAfterColon(line(lastMatch[f]), true);
    return values;
}

QByteArray TCardFile::Text() const {
    qsizetype i = 0;
    while (i < starts_.size() && !line(i).contains("Text:"))
        ++i;
    if (i == starts_.size())
        return {};
    // A bare "Text:" line gives "" here and not the " " that Info() gives, so the joined text does
    // not begin with a stray blank.
    QByteArray text = valueAfterColon(line(i), false);
    for (++i; i < starts_.size(); ++i)
        text.append("\n\n").append(line(i));
    return text;
}

QByteArray TCardFile::ConvertedCostText() const {
    return QByteArray::number(ConvertedCost(Info("Cost")));
}

TCardReadStatus ReadCardFile(const QString &databaseFolder, const QString &fileName, TCardFile &card, QString *error) {
    const QString path = databaseFolder + fileName + ".card";
    // Reset first, so each early return leaves a card that answers as missing, whatever the
    // caller's object held before.
    card = TCardFile::Missing();
    const QFileInfo info(path);
    if (!info.exists() || info.isDir())
        return TCardReadStatus::Missing;
    QByteArray content;
    QString reason;
    if (!ReadBoundedFile(path, MaxCardFileBytes, QStringLiteral("card file"), content, reason)) {
        if (error)
            *error = reason;
        return TCardReadStatus::Unreadable;
    }
    card = TCardFile::FromBytes(content);
    return TCardReadStatus::Read;
}

QByteArray GetCardInfo(const QString &databaseFolder, const QString &fileName, const QByteArray &field) {
    TCardFile card;
    ReadCardFile(databaseFolder, fileName, card);
    return card.Info(field);
}

QByteArray GetCardText(const QString &databaseFolder, const QString &fileName) {
    TCardFile card;
    ReadCardFile(databaseFolder, fileName, card);
    return card.Text();
}

QByteArray GetConvertedCost(const QString &databaseFolder, const QString &fileName) {
    TCardFile card;
    ReadCardFile(databaseFolder, fileName, card);
    return card.ConvertedCostText();
}

} // namespace quillmarch
