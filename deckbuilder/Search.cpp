#include "Search.h"

#include "deckbuilder/CardReader.h"
#include "decks/CardDatabase.h"
#include "decks/GameFolder.h"

#include <QFileInfo>

namespace quillmarch {

namespace {

enum class Op { Contains, NotContains, Is, IsNot, Greater, Less, Unknown };

Op parseOperator(const QString &op) {
    if (op == QLatin1String("contains"))
        return Op::Contains;
    if (op == QLatin1String("does not contain"))
        return Op::NotContains;
    if (op == QLatin1String("is"))
        return Op::Is;
    if (op == QLatin1String("is not"))
        return Op::IsNot;
    if (op == QLatin1String("is greater than"))
        return Op::Greater;
    if (op == QLatin1String("is less than"))
        return Op::Less;
    return Op::Unknown;
}

// A whole number too long for 64 bits counts as none.
bool toInteger(QByteArrayView text, qint64 &value) {
    if (!IsInteger(text))
        return false;
    bool ok = false;
    value = text.toLongLong(&ok);
    return ok;
}

// q already in matching case.
bool passes(Op op, const QByteArray &v, const QByteArray &q) {
    switch (op) {
    case Op::Contains:
        return v.contains(q);
    case Op::NotContains:
        return !v.contains(q);
    case Op::Is:
        return v == q;
    case Op::IsNot:
        return v != q;
    case Op::Greater:
    case Op::Less: {
        qint64 a = 0, b = 0;
        if (!toInteger(v, a) || !toInteger(q, b))
            return false;
        return op == Op::Greater ? a > b : a < b;
    }
    case Op::Unknown:
        break;
    }
    return false;
}

bool isAscii(const QByteArray &text) {
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

struct PreparedRow {
    const QList<QByteArray> *column;
    Op op;
    bool everyCard;
    QList<QByteArray> texts;

    bool Passes(qsizetype card) const {
        if (everyCard)
            return true;
        const QByteArray raw = column && card < column->size() ? column->at(card) : QByteArray();
        // ASCII text is compared in place; lower-casing a copy of every value
        // costs more than the search.
        if ((op == Op::Contains || op == Op::NotContains) && isAscii(raw)) {
            for (const QByteArray &q : texts)
                if (QLatin1StringView(raw).contains(QLatin1StringView(q), Qt::CaseInsensitive) == (op == Op::Contains))
                    return true;
            return false;
        }
        const QByteArray v = MatchCase(raw);
        for (const QByteArray &q : texts)
            if (passes(op, v, q))
                return true;
        return false;
    }
};

} // namespace

bool IsInteger(QByteArrayView text) {
    qsizetype i = 0;
    if (!text.isEmpty() && (text[0] == '+' || text[0] == '-'))
        i = 1;
    if (i == text.size())
        return false;
    for (; i < text.size(); ++i)
        if (text[i] < '0' || text[i] > '9')
            return false;
    return true;
}

QByteArray MatchCase(const QByteArray &text) {
    return isAscii(text) ? text.toLower() : QString::fromUtf8(text).toLower().toUtf8();
}

bool PassesOperator(const QString &op, const QByteArray &v, const QByteArray &q) {
    return passes(parseOperator(op), v, MatchCase(q));
}

QList<qsizetype> Search(const TIndexColumns &columns, const QString &gameName, const QList<TSearchRow> &rows,
                        bool matchAny) {
    QList<PreparedRow> prepared;
    for (const TSearchRow &row : rows) {
        PreparedRow p{FieldColumn(columns, gameName, row.Field), parseOperator(row.Operator), row.Value.isEmpty(), {}};
        for (const QByteArray &text : row.Texts)
            p.texts.append(MatchCase(text));
        prepared.append(p);
    }
    const qsizetype count = columns.Count();
    QList<qsizetype> result;
    if (matchAny) {
        QList<bool> found(count, false);
        for (const PreparedRow &row : prepared)
            for (qsizetype c = 0; c < count; ++c)
                if (!found[c] && row.Passes(c)) {
                    found[c] = true;
                    result.append(c);
                }
        return result;
    }
    result.reserve(count);
    for (qsizetype c = 0; c < count; ++c)
        result.append(c);
    for (const PreparedRow &row : prepared) {
        if (row.everyCard)
            continue;
        qsizetype kept = 0;
        for (qsizetype c : result)
            if (row.Passes(c))
                result[kept++] = c;
        result.resize(kept);
    }
    return result;
}

QString EditorFolder(const QString &dataFolder, const QString &gameName) {
    return GameSubfolder({dataFolder, gameName}, QStringLiteral("Editor"));
}

QString FiltersListFile(const QString &editorFolder) {
    return editorFolder + QStringLiteral("Filters.list");
}

QString FieldsFile(const QString &editorFolder, const QString &field) {
    return IsPlainName(field) ? editorFolder + "Filters/" + field + "/" + field + ".fields" : QString();
}

QString OperatorsFile(const QString &editorFolder, const QString &field) {
    return IsPlainName(field) ? editorFolder + "Filters/" + field + "/" + field + ".filters" : QString();
}

QString QueryFile(const QString &editorFolder, const QString &field, const QString &value) {
    return IsPlainName(field) && IsPlainName(value) ? editorFolder + "Filters/" + field + "/" + value + ".query"
                                                    : QString();
}

bool ReadFilterFile(const QString &path, QStringList &lines, QString *error) {
    lines.clear();
    if (path.isEmpty() || !QFileInfo(path).isFile()) {
        if (error)
            *error = QStringLiteral("Unable to open file \"%1\"").arg(path);
        return false;
    }
    return ReadTextLines(path, lines, error);
}

} // namespace quillmarch
