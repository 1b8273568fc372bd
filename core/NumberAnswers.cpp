/*
 * Turns typed text into a whole number held to a range, keeping apart numbers in range, clamped
 * ones and text that is no number.
 */
#include "NumberAnswers.h"

#include "platform/Compat.h"

#include <QRegularExpression>
#include <algorithm>

TNumberAnswer ReadWholeNumber(const QString &typed, qint32 low, qint32 high) {
    TNumberAnswer answer;
    const QString text = typed.trimmed();
    qint64 value = 0;
    try {
        value = StrToInt64(text);
    } catch (const EConvertError &) {
        // Digits too many for any integer are still a number, just a large one.
        static const QRegularExpression digits(QStringLiteral("^[+-]?[0-9]+$"));
        if (!digits.match(text).hasMatch())
            return answer;
        // The 64-bit extremes lie beyond any qint32 bound, so the result is Clamped:
        // "99999999999999999999" with high 100 gives 100.
        value = text.startsWith('-') ? std::numeric_limits<qint64>::min() : std::numeric_limits<qint64>::max();
    }
    answer.Kind = value < low || value > high ? TNumberAnswer::TKind::Clamped : TNumberAnswer::TKind::Number;
    answer.Value = qint32(std::clamp<qint64>(value, low, high));
    return answer;
}
