#pragma once
// The deck builder's own reading of card files: its escape table (the double
// quote is "^" here), a field reader that answers "Black" for a card without a
// colour, rules text joined with blank lines, and the converted cost. Card
// data are byte strings (UTF-8) throughout; only file names are QString.
#include "decks/GameFolder.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QVarLengthArray>

namespace quillmarch {

// Card name to file name (without ".card") and back.
QString FixIllegalCharacters(const QString &cardName);
QString RevertIllegalCharacters(const QString &fileName);
// The file name (without ".card") of a card in the database folder: this
// program's escape, or the table program's where only that file exists, so
// a name with a double quote is found whichever program named its file.
QString CardFileName(const QString &databaseFolder, const QString &cardName);
// The database folders of a game, the user's own first (once when the user's
// files are the data folder's), and the one of them whose file of the card
// is read: the user's own card file wins over the bundled one.
QStringList DatabaseFolders(const TGameFolder &game);
QString DatabaseFolderFor(const TGameFolder &game, const QString &cardName);

// Deletes CR LF pairs, then lone CRs, then lone LFs; nothing takes their place.
QByteArray RemoveLineBreaks(const QByteArray &text);

// The count over a cost text: each "(c/P)" group counts 1, then every digit its
// value, a capital "X" nothing and any other byte 1.
int ConvertedCost(const QByteArray &cost);

// One card file read once; answers every field the readers ask for.
class TCardFile {
public:
    static TCardFile FromBytes(const QByteArray &content);
    static TCardFile Missing();

    bool Exists() const { return exists_; }
    // The last line holding "<field>:" gives the value from the second byte
    // after its first colon (" " when the line ends sooner). No such line: ""
    // ("Black" for "Color"); no file: "" for every field.
    QByteArray Info(const QByteArray &field) const;
    // Info() of several fields in one pass over the lines.
    QList<QByteArray> Infos(const QList<QByteArray> &fields) const;
    // From the first line holding "Text:" to the end, lines joined by two LFs.
    QByteArray Text() const;
    // Converted cost of the "Cost" field, as decimal text.
    QByteArray ConvertedCostText() const;

private:
    QByteArrayView line(qsizetype i) const { return QByteArrayView(content_).sliced(starts_[i], lengths_[i]); }

    bool exists_ = false;
    QByteArray content_;
    // Lines as spans of content_, split at LF, CR or CR LF.
    QVarLengthArray<qsizetype, 32> starts_, lengths_;
};

enum class TCardReadStatus { Read, Missing, Unreadable };

// Reads "<folder><fileName>.card". Missing: no file (or a folder) there;
// Unreadable: a file that could not be opened or read, or one larger than
// any card file (MaxCardFileBytes), with the reason in error when given.
TCardReadStatus ReadCardFile(const QString &databaseFolder, const QString &fileName, TCardFile &card,
                             QString *error = nullptr);

// The stateless readers, one file read per call. databaseFolder ends in "/".
QByteArray GetCardInfo(const QString &databaseFolder, const QString &fileName, const QByteArray &field);
QByteArray GetCardText(const QString &databaseFolder, const QString &fileName);
QByteArray GetConvertedCost(const QString &databaseFolder, const QString &fileName);

} // namespace quillmarch
