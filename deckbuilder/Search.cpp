#include "Search.h"

#include "deckbuilder/CardReader.h"
#include "decks/CardDatabase.h"
#include "decks/GameFolder.h"

#include <QFileInfo>

#include <array>
#include <cstdint>
#include <cstring>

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

// Eight bytes at a time: the whole-card column is most of what a search reads.
bool isAscii(const QByteArray &text) {
    const char *p = text.constData();
    qsizetype n = text.size();
    std::uint64_t bits = 0;
    for (; n >= 8; p += 8, n -= 8) {
        std::uint64_t word;
        std::memcpy(&word, p, 8);
        bits |= word;
    }
    for (; n > 0; ++p, --n)
        bits |= static_cast<unsigned char>(*p);
    return (bits & 0x8080808080808080ull) == 0;
}

// ASCII letters folded to lower case, every other byte kept.
struct FoldTable {
    unsigned char lower[256];
    FoldTable() {
        for (int c = 0; c < 256; ++c)
            lower[c] = static_cast<unsigned char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
    }
};
const FoldTable Fold;

// One lower-case text looked for in ASCII values regardless of case
// (Horspool's skip over folded bytes); no copy of the value is made.
class FoldedFinder {
public:
    explicit FoldedFinder(const QByteArray &lowerText) : needle_(lowerText) {
        const qsizetype m = needle_.size();
        const qsizetype far = qMin<qsizetype>(m, 255);
        skip_.fill(static_cast<unsigned char>(qMax<qsizetype>(far, 1)));
        for (qsizetype k = qMax<qsizetype>(0, m - 256); k + 1 < m; ++k)
            skip_[static_cast<unsigned char>(needle_[k])] = static_cast<unsigned char>(qMin<qsizetype>(m - 1 - k, 255));
    }
    bool In(const QByteArray &value) const {
        const qsizetype m = needle_.size();
        const qsizetype n = value.size();
        if (m == 0)
            return true;
        const auto *h = reinterpret_cast<const unsigned char *>(value.constData());
        const auto *q = reinterpret_cast<const unsigned char *>(needle_.constData());
        const unsigned char last = q[m - 1];
        for (qsizetype i = 0; i + m <= n;) {
            const unsigned char tail = Fold.lower[h[i + m - 1]];
            if (tail == last) {
                qsizetype k = m - 2;
                while (k >= 0 && Fold.lower[h[i + k]] == q[k])
                    --k;
                if (k < 0)
                    return true;
            }
            i += skip_[tail];
        }
        return false;
    }
    const QByteArray &Text() const { return needle_; }

private:
    QByteArray needle_;
    std::array<unsigned char, 256> skip_;
};

bool equalFolded(const QByteArray &value, const QByteArray &lowerText) {
    if (value.size() != lowerText.size())
        return false;
    for (qsizetype i = 0; i < value.size(); ++i)
        if (Fold.lower[static_cast<unsigned char>(value[i])] != static_cast<unsigned char>(lowerText[i]))
            return false;
    return true;
}

struct PreparedRow {
    const QList<QByteArray> *column;
    Op op;
    bool everyCard;
    QList<FoldedFinder> texts;

    bool Passes(qsizetype card) const {
        if (everyCard)
            return true;
        static const QByteArray none;
        const QByteArray &raw = column && card < column->size() ? column->at(card) : none;
        // Numbers do not change with case.
        if (op == Op::Greater || op == Op::Less) {
            for (const FoldedFinder &q : texts)
                if (passes(op, raw, q.Text()))
                    return true;
            return false;
        }
        // ASCII values are compared in place; lower-casing a copy of every
        // value costs more than the search.
        if (op != Op::Unknown && isAscii(raw)) {
            for (const FoldedFinder &q : texts) {
                bool hit = false;
                switch (op) {
                case Op::Contains:
                    hit = q.In(raw);
                    break;
                case Op::NotContains:
                    hit = !q.In(raw);
                    break;
                case Op::Is:
                    hit = equalFolded(raw, q.Text());
                    break;
                default:
                    hit = !equalFolded(raw, q.Text());
                    break;
                }
                if (hit)
                    return true;
            }
            return false;
        }
        const QByteArray v = MatchCase(raw);
        for (const FoldedFinder &q : texts)
            if (passes(op, v, q.Text()))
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
            p.texts.append(FoldedFinder(MatchCase(text)));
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
