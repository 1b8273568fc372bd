#include "Search.h"

#include "deckbuilder/CardReader.h"
#include "decks/CardDatabase.h"
#include "decks/GameFolder.h"

#include <QFileInfo>

#include <algorithm>

#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
    // IsInteger let through a sign and digits only, as the conversion takes them.
    const char *first = text.data(), *last = text.data() + text.size();
    if (*first == '+')
        ++first;
    const auto [end, fault] = std::from_chars(first, last, value);
    return fault == std::errc() && end == last;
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

// Sixteen bytes at a time: the whole-card column is most of what a search reads.
bool isAscii(const char *p, qsizetype n) {
#if defined(__SSE2__)
    __m128i bits = _mm_setzero_si128();
    for (; n >= 16; p += 16, n -= 16)
        bits = _mm_or_si128(bits, _mm_loadu_si128(reinterpret_cast<const __m128i *>(p)));
    if (_mm_movemask_epi8(bits) != 0)
        return false;
#endif
    std::uint64_t word = 0;
    for (; n >= 8; p += 8, n -= 8) {
        std::uint64_t w;
        std::memcpy(&w, p, 8);
        word |= w;
    }
    for (; n > 0; ++p, --n)
        word |= static_cast<unsigned char>(*p);
    return (word & 0x8080808080808080ull) == 0;
}
bool isAscii(const QByteArray &text) {
    return isAscii(text.constData(), text.size());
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

bool equalFolded(const unsigned char *value, const unsigned char *lowerText, qsizetype n) {
    for (qsizetype i = 0; i < n; ++i)
        if (Fold.lower[value[i]] != lowerText[i])
            return false;
    return true;
}

bool equalFolded(const QByteArray &value, const QByteArray &lowerText) {
    return value.size() == lowerText.size() &&
           equalFolded(reinterpret_cast<const unsigned char *>(value.constData()),
                       reinterpret_cast<const unsigned char *>(lowerText.constData()), value.size());
}

enum class Found { Yes, No, NotAscii };

// One lower-case text looked for regardless of ASCII case, in place: no copy
// of the value is made. Sixteen places are tried at once for the text's first
// and last byte (a letter's upper case differs from its lower case in one bit
// only); only where both agree are the bytes between compared.
class FoldedFinder {
public:
    explicit FoldedFinder(const QByteArray &lowerText) : needle_(lowerText), ascii_(isAscii(lowerText)) {
        const qsizetype m = needle_.size();
        if (m == 0)
            return;
        const auto *q = reinterpret_cast<const unsigned char *>(needle_.constData());
        const auto letter = [](unsigned char c) { return c >= 'a' && c <= 'z'; };
        first_ = q[0];
        last_ = q[m - 1];
        foldFirst_ = letter(first_) ? 0x20 : 0;
        foldLast_ = letter(last_) ? 0x20 : 0;
    }

    // Yes when the value holds the text's ASCII bytes: lower-casing the other
    // characters by Unicode rules keeps every ASCII byte, so such a match
    // stands for any value. Otherwise No for an ASCII value, and NotAscii when
    // only Unicode lower case can tell. The scan for the text reads the
    // value's bytes once and checks them for ASCII on the way.
    Found Find(const QByteArray &value) const {
        const qsizetype m = needle_.size();
        const qsizetype n = value.size();
        const char *h = value.constData();
        if (m == 0)
            return Found::Yes;
        if (!ascii_ || n < m)
            return isAscii(h, n) ? Found::No : Found::NotAscii;
        const auto *u = reinterpret_cast<const unsigned char *>(h);
        const auto *q = reinterpret_cast<const unsigned char *>(needle_.constData());
        qsizetype i = 0;
#if defined(__SSE2__)
        const __m128i first = _mm_set1_epi8(char(first_)), last = _mm_set1_epi8(char(last_));
        const __m128i foldFirst = _mm_set1_epi8(char(foldFirst_)), foldLast = _mm_set1_epi8(char(foldLast_));
        __m128i seen = _mm_setzero_si128();
        for (; i + m - 1 + 16 <= n; i += 16) {
            const __m128i head = _mm_loadu_si128(reinterpret_cast<const __m128i *>(h + i));
            const __m128i tail = _mm_loadu_si128(reinterpret_cast<const __m128i *>(h + i + m - 1));
            seen = _mm_or_si128(seen, head);
            unsigned mask =
                unsigned(_mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(_mm_or_si128(head, foldFirst), first),
                                                         _mm_cmpeq_epi8(_mm_or_si128(tail, foldLast), last))));
            for (; mask; mask &= mask - 1) {
                const qsizetype at = i + std::countr_zero(mask);
                if (m <= 2 || equalFolded(u + at + 1, q + 1, m - 2))
                    return Found::Yes;
            }
        }
        // Bytes [0, i) went through `seen`.
        const bool asciiSoFar = _mm_movemask_epi8(seen) == 0;
#else
        const bool asciiSoFar = true;
#endif
        for (qsizetype k = i; k + m <= n; ++k)
            if (Fold.lower[u[k]] == first_ && Fold.lower[u[k + m - 1]] == last_ &&
                equalFolded(u + k + 1, q + 1, qMax<qsizetype>(m - 2, 0)))
                return Found::Yes;
        return asciiSoFar && isAscii(h + i, n - i) ? Found::No : Found::NotAscii;
    }
    const QByteArray &Text() const {
        return needle_;
    }

private:
    QByteArray needle_;
    bool ascii_;
    unsigned char first_ = 0, last_ = 0, foldFirst_ = 0, foldLast_ = 0;
};

struct PreparedRow {
    const QList<QByteArray> *column;
    Op op;
    bool everyCard;
    QList<FoldedFinder> texts;
    // For "is greater/less than": each text's number, or none.
    QList<std::optional<qint64>> numbers;

    // How long the row's values run, for the order of tries: the whole card
    // and the card text are the long ones.
    int Length(const TIndexColumns &c) const { return column == &c.cTotal ? 2 : column == &c.cText ? 1 : 0; }

    bool Passes(qsizetype card) const {
        if (everyCard)
            return true;
        static const QByteArray none;
        const QByteArray &raw = column && card < column->size() ? column->at(card) : none;
        switch (op) {
        case Op::Unknown:
            return false;
        case Op::Greater:
        case Op::Less: {
            // Numbers do not change with case.
            qint64 v = 0;
            if (!toInteger(raw, v))
                return false;
            for (const std::optional<qint64> &q : numbers)
                if (q && (op == Op::Greater ? v > *q : v < *q))
                    return true;
            return false;
        }
        case Op::Contains:
        case Op::NotContains: {
            bool unicode = false;
            for (const FoldedFinder &q : texts) {
                const Found found = q.Find(raw);
                if (found == Found::NotAscii) {
                    unicode = true;
                    break;
                }
                if ((found == Found::Yes) == (op == Op::Contains))
                    return true;
            }
            if (!unicode)
                return false;
            break;
        }
        case Op::Is:
        case Op::IsNot:
            // Lower-casing a copy of every value costs more than the search.
            if (isAscii(raw)) {
                for (const FoldedFinder &q : texts)
                    if (equalFolded(raw, q.Text()) == (op == Op::Is))
                        return true;
                return false;
            }
            break;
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
        PreparedRow p{
            FieldColumn(columns, gameName, row.Field), parseOperator(row.Operator), row.Value.isEmpty(), {}, {}};
        for (const QByteArray &text : row.Texts) {
            p.texts.append(FoldedFinder(MatchCase(text)));
            qint64 number = 0;
            p.numbers.append(toInteger(p.texts.last().Text(), number) ? std::optional<qint64>(number)
                                                                      : std::optional<qint64>());
        }
        prepared.append(p);
    }
    const qsizetype count = columns.Count();
    QList<qsizetype> result;
    if (matchAny) {
        std::vector<bool> found(size_t(count), false);
        for (const PreparedRow &row : prepared)
            for (qsizetype c = 0; c < count; ++c)
                if (!found[size_t(c)] && row.Passes(c)) {
                    found[size_t(c)] = true;
                    result.append(c);
                }
        return result;
    }
    // Every row must pass, so the order they are tried in changes nothing
    // found: the short columns first leave fewer cards to the long texts.
    std::stable_sort(prepared.begin(), prepared.end(),
                     [&](const PreparedRow &a, const PreparedRow &b) { return a.Length(columns) < b.Length(columns); });
    result.resize(count);
    for (qsizetype c = 0; c < count; ++c)
        result[c] = c;
    qsizetype *cards = result.data();
    for (const PreparedRow &row : prepared) {
        if (row.everyCard)
            continue;
        const qsizetype left = result.size();
        qsizetype kept = 0;
        for (qsizetype k = 0; k < left; ++k)
            if (row.Passes(cards[k]))
                cards[kept++] = cards[k];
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
