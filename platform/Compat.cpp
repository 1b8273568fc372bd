/*
 * Converts between text and numbers or booleans, cuts strings by 1-based positions, and splits
 * text into lines or delimited items. Integer and boolean reading rests on one strict 64-bit
 * parser: the Try and Def forms report failure by result or fallback, the others throw
 * EConvertError. The string functions forgive positions out of range instead of failing. Apart
 * from the arguments they are given, the functions share no state.
 */
#include "Compat.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

EConvertError::EConvertError(const QString &message) : std::runtime_error(message.toStdString()) {}

QString EConvertError::Message() const {
    return QString::fromStdString(what());
}

namespace {

// Takes blanks around the number, one sign, then an optional "$" or "0x" for hexadecimal, so
// "-$10" gives -16. out is written only on success.
bool parseInt64(const QString &raw, qint64 &out) {
    QString s = raw.trimmed();
    if (s.isEmpty())
        return false;
    bool negative = false;
    if (s[0] == '-' || s[0] == '+') {
        negative = s[0] == '-';
        s = s.mid(1);
    }
    int base = 10;
    if (s.startsWith('$')) {
        base = 16;
        s = s.mid(1);
    } else if (s.startsWith("0x", Qt::CaseInsensitive)) {
        base = 16;
        s = s.mid(2);
    }
    // Catches a sign or prefix with nothing after it, such as "-" or "$".
    if (s.isEmpty())
        return false;
    // Each character is checked because toULongLong() by itself skips leading blanks and takes a
    // sign of its own, which would let "- 5" or "-+5" through.
    for (QChar c : s) {
        const bool digit = base == 10 ? (c >= '0' && c <= '9') : std::isxdigit(c.toLatin1()) != 0;
        if (!digit || c.unicode() > 127)
            return false;
    }
    bool ok = false;
    // Read unsigned, since the magnitude of the lowest qint64, 9223372036854775808, does not fit a
    // signed one.
    const qulonglong magnitude = s.toULongLong(&ok, base);
    if (!ok)
        return false;
    if (negative) {
        if (magnitude > qulonglong(std::numeric_limits<qint64>::max()) + 1)
            return false;
        // Unsigned subtraction wraps without overflow: for 2^63 it gives 2^63 again, which
        // converts to the lowest qint64.
        out = qint64(0 - magnitude);
    } else {
        if (magnitude > qulonglong(std::numeric_limits<qint64>::max()))
            return false;
        out = qint64(magnitude);
    }
    return true;
}

QString notValid(const QString &text, const char *what) {
    return QStringLiteral("\"%1\" is not a valid %2 value").arg(text, QLatin1String(what));
}

} // namespace

qint64 StrToInt64(const QString &text) {
    qint64 v = 0;
    if (!parseInt64(text, v))
        throw EConvertError(notValid(text, "integer"));
    return v;
}

// Hexadecimal is a plain magnitude here too: "$FFFFFFFF" is 4294967295, out of range, and not -1.
// out keeps its value on failure.
bool TryStrToInt(const QString &text, qint32 &out) {
    qint64 v = 0;
    if (!parseInt64(text, v) || v < std::numeric_limits<qint32>::min() || v > std::numeric_limits<qint32>::max())
        return false;
    out = qint32(v);
    return true;
}

qint32 StrToInt(const QString &text) {
    qint32 v = 0;
    if (!TryStrToInt(text, v))
        throw EConvertError(notValid(text, "integer"));
    return v;
}

qint32 StrToIntDef(const QString &text, qint32 fallback) {
    qint32 v = 0;
    return TryStrToInt(text, v) ? v : fallback;
}

QString IntToStr(qint64 value) {
    return QString::number(value);
}

// Takes "true" and "false" in any case, or an integer in any form parseInt64 reads, where all but
// zero is true.
bool StrToBool(const QString &text) {
    const QString t = text.trimmed();
    if (t.compare("true", Qt::CaseInsensitive) == 0)
        return true;
    if (t.compare("false", Qt::CaseInsensitive) == 0)
        return false;
    qint64 v = 0;
    if (!parseInt64(t, v))
        throw EConvertError(notValid(text, "boolean"));
    return v != 0;
}

bool StrToBoolDef(const QString &text, bool fallback) {
    try {
        return StrToBool(text);
    } catch (const EConvertError &) {
        return fallback;
    }
}

// StrToBool reads both results back: -1 is not zero, hence true.
QString BoolToStr(bool value) {
    return value ? QStringLiteral("-1") : QStringLiteral("0");
}

// Counts from 1, and 0 means not found, because indexOf() gives -1 then. An empty needle needs its
// own answer: indexOf() would find it at the start and make this 1.
int Pos(const QString &needle, const QString &text) {
    if (needle.isEmpty())
        return 0;
    return int(text.indexOf(needle)) + 1;
}

int Pos(const QByteArray &needle, const QByteArray &text) {
    if (needle.isEmpty())
        return 0;
    return int(text.indexOf(needle)) + 1;
}

// An index below 1 moves to 1 without shortening count, so Copy("abcdef", -2, 3) gives "abc". A
// count past the end is cut off by mid().
template <typename S> static S copyImpl(const S &text, int index, int count) {
    if (index < 1)
        index = 1;
    if (count <= 0 || index > text.size())
        return S();
    return text.mid(index - 1, count);
}

QString Copy(const QString &text, int index, int count) {
    return copyImpl(text, index, count);
}
QByteArray Copy(const QByteArray &text, int index, int count) {
    return copyImpl(text, index, count);
}

// Unlike copyImpl, an index below 1 is not moved: nothing is removed. A count past the end removes
// the rest.
template <typename S> static void deleteImpl(S &text, int index, int count) {
    if (index < 1 || index > text.size() || count <= 0)
        return;
    text.remove(index - 1, count);
}

void Delete(QString &text, int index, int count) {
    deleteImpl(text, index, count);
}
void Delete(QByteArray &text, int index, int count) {
    deleteImpl(text, index, count);
}

QString UpperCase(const QString &text) {
    return text.toUpper();
}
QString LowerCase(const QString &text) {
    return text.toLower();
}
QString Trim(const QString &text) {
    return text.trimmed();
}

// Halves go to the even neighbour under the default rounding mode: 2.5 gives 2, 3.5 gives 4. The
// result must fit a qint64.
qint64 RoundHalfEven(double value) {
    return qint64(std::nearbyint(value));
}

// CR, LF and CR LF each end a line. An ending at the very end opens no further line: "a\r\nb\n"
// gives "a" and "b", "\n" gives one empty line, and empty text gives none.
template <typename S, typename L> static L splitLinesImpl(const S &text) {
    L lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (text[i] == '\r' || text[i] == '\n') {
            lines.append(text.mid(start, i - start));
            if (text[i] == '\r' && i + 1 < n && text[i + 1] == '\n')
                ++i;
            start = i + 1;
        }
    }
    if (start < n)
        lines.append(text.mid(start));
    return lines;
}

QStringList SplitLines(const QString &text) {
    return splitLinesImpl<QString, QStringList>(text);
}
QList<QByteArray> SplitLines(const QByteArray &text) {
    const char *p = text.constData();
    const char *const end = p + text.size();
    if (std::memchr(p, '\r', size_t(text.size())))
        return splitLinesImpl<QByteArray, QList<QByteArray>>(text);
    // LF alone ends a line: the byte search runs far ahead of a loop over
    // every byte (index columns are tens of megabytes).
    QList<QByteArray> lines;
    // An upper bound: one more than needed when the text ends in LF.
    lines.reserve(std::count(p, end, '\n') + 1);
    // Must split as splitLinesImpl does, so an LF at the end adds no empty line here either.
    while (p < end) {
        const char *lf = static_cast<const char *>(std::memchr(p, '\n', size_t(end - p)));
        const char *stop = lf ? lf : end;
        lines.append(QByteArray(p, stop - p));
        p = lf ? lf + 1 : end;
    }
    return lines;
}

// Without strictDelimiter, blanks and control characters separate items as well: with a comma and
// double quotes, a b,"c,d" gives a, b and c,d. With it, they belong to the items.
QStringList ReadDelimitedText(const QString &text, QChar delimiter, QChar quote, bool strictDelimiter) {
    QStringList items;
    const qsizetype n = text.size();
    qsizetype i = 0;
    auto isSeparator = [&](QChar c) { return c == delimiter || (!strictDelimiter && c.unicode() <= ' '); };
    if (!strictDelimiter)
        while (i < n && text[i].unicode() <= ' ')
            ++i;
    while (i < n) {
        QString item;
        // A quote opens a quoted item only as its first character; further in, it is ordinary
        // text. Without a closing quote the item runs to the end of the text.
        if (text[i] == quote) {
            ++i;
            while (i < n) {
                if (text[i] == quote) {
                    // A doubled quote inside quotes stands for one.
                    if (i + 1 < n && text[i + 1] == quote) {
                        item += quote;
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                item += text[i++];
            }
            // Text after the closing quote up to the next separator is kept.
            while (i < n && !isSeparator(text[i]))
                item += text[i++];
        } else {
            while (i < n && !isSeparator(text[i]))
                item += text[i++];
        }
        items.append(item);
        // Blanks before a delimiter are passed over first, so "a , b" has no empty item in the
        // middle. A delimiter that is itself a blank, such as a tab, must stop this loop to be
        // seen below.
        if (!strictDelimiter)
            while (i < n && text[i].unicode() <= ' ' && text[i] != delimiter)
                ++i;
        if (i < n && text[i] == delimiter) {
            ++i;
            // A delimiter as the last character has an empty item after it, which the outer loop
            // would no longer reach: "a," gives "a" and "".
            if (i == n)
                items.append(QString());
            if (!strictDelimiter)
                while (i < n && text[i].unicode() <= ' ')
                    ++i;
        }
    }
    return items;
}

QStringList ReadCommaText(const QString &text) {
    return ReadDelimitedText(text, ',', '"', false);
}

// Quotes the items ReadCommaText would otherwise split or unquote, doubling quotes inside: a b
// becomes "a b", and x"y becomes "x""y".
QString WriteCommaText(const QStringList &items) {
    QStringList out;
    for (const QString &item : items) {
        bool quote = false;
        for (QChar c : item)
            if (c.unicode() <= ' ' || c == ',' || c == '"')
                quote = true;
        if (quote) {
            QString q = item;
            q.replace("\"", "\"\"");
            out.append("\"" + q + "\"");
        } else {
            out.append(item);
        }
    }
    return out.join(',');
}
