#pragma once
// What the old runtime did that Qt does differently: strict conversions,
// 1-based string edge cases, booleans written "-1"/"0", half-to-even rounding.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <stdexcept>

// A text that is not a number (or boolean). Caught at handler boundaries and
// shown through ReportError.
class EConvertError : public std::runtime_error {
public:
    explicit EConvertError(const QString &message);
    QString Message() const;
};

// Decimal integer, optional sign, surrounding blanks ignored; "$"/"0x" hex as
// the old runtime accepted. Anything else throws EConvertError.
qint32 StrToInt(const QString &text);
qint64 StrToInt64(const QString &text);
qint32 StrToIntDef(const QString &text, qint32 fallback);
bool TryStrToInt(const QString &text, qint32 &out);
QString IntToStr(qint64 value);

// "0" false, any other number true, "true"/"false" in any case; else throws.
bool StrToBool(const QString &text);
bool StrToBoolDef(const QString &text, bool fallback);
// True is written "-1", false "0".
QString BoolToStr(bool value);

// 1-based position of needle in text, 0 when absent or needle is empty.
int Pos(const QString &needle, const QString &text);
int Pos(const QByteArray &needle, const QByteArray &text);
// Count characters from 1-based index; index < 1 counts from 1, count <= 0
// or index past the end gives "".
QString Copy(const QString &text, int index, int count);
QByteArray Copy(const QByteArray &text, int index, int count);
// Removes count characters from 1-based index; out-of-range parts are ignored.
void Delete(QString &text, int index, int count);
void Delete(QByteArray &text, int index, int count);

QString UpperCase(const QString &text);
QString LowerCase(const QString &text);
QString Trim(const QString &text);

// Rounds to the nearest integer, halves to the even neighbour.
qint64 RoundHalfEven(double value);

// Splits text into lines at CR LF, LF or CR; a final line break adds no line.
QStringList SplitLines(const QString &text);
QList<QByteArray> SplitLines(const QByteArray &text);

// The string list's comma text: items separated by commas or blanks, an item
// in double quotes may hold both (a doubled quote stands for one).
QStringList ReadCommaText(const QString &text);
// Items holding a blank, control character, comma or quote are quoted (quotes
// inside doubled); other items, empty ones too, are written bare.
QString WriteCommaText(const QStringList &items);

// Delimited text with a chosen delimiter and quote; with strictDelimiter only
// the delimiter separates items.
QStringList ReadDelimitedText(const QString &text, QChar delimiter, QChar quote = '"', bool strictDelimiter = false);
