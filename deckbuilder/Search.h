#pragma once
// The card search over the index columns: filter rows of field, operator and
// value, matched all together or any one, and the game's filter files that
// offer the fields, their pick lists, operators and query texts.
#include "deckbuilder/IndexFiles.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace quillmarch {

// An optional sign followed by decimal digits ("1.5", "*" and "" are none).
bool IsInteger(QByteArrayView text);

// Lower case for matching: ASCII quickly, other UTF-8 text by Unicode rules.
QByteArray MatchCase(const QByteArray &text);

// Whether q passes the operator against v. v is already in matching case; q
// is brought to it here. An operator the search does not know passes nothing.
bool PassesOperator(const QString &op, const QByteArray &v, const QByteArray &q);

struct TSearchRow {
    QString Field;
    QString Operator;
    QString Value;           // as shown in the value box; empty lets every card through
    QList<QByteArray> Texts; // the texts tested: the typed value, or the lines of the picked value's query file
};

// The index rows found, without repeats. All: every row must pass, index
// order. Any: grouped by the first filter row a card passes, index order
// within a group.
QList<qsizetype> Search(const TIndexColumns &columns, const QString &gameName, const QList<TSearchRow> &rows,
                        bool matchAny);

// "<data folder>Games/<game>/Editor/".
QString EditorFolder(const QString &dataFolder, const QString &gameName);
// Filters.list, Filters/<Field>/<Field>.fields, .filters, and <Value>.query.
// Empty when a name would lead out of its folder (a slash, "..", NUL).
QString FiltersListFile(const QString &editorFolder);
QString FieldsFile(const QString &editorFolder, const QString &field);
QString OperatorsFile(const QString &editorFolder, const QString &field);
QString QueryFile(const QString &editorFolder, const QString &field, const QString &value);

// The lines of a filter file; false and a message when it cannot be read.
bool ReadFilterFile(const QString &path, QStringList &lines, QString *error);

} // namespace quillmarch
