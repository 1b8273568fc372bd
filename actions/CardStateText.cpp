/*
 * Turns the texts kept on a card into numbers and back, and paces the animated quarter turn. The
 * counter functions and the power and toughness stepping all parse through ReadWholeNumber, so
 * they agree on what a number is. Nothing is kept between calls, and the reference parameters are
 * written only when a function succeeds.
 */
#include "CardStateText.h"

#include <limits>

bool ReadWholeNumber(const QString &text, qint32 &value) {
    int i = 0;
    if (!text.isEmpty() && (text[0] == '+' || text[0] == '-'))
        i = 1;
    if (i >= text.size())
        return false;
    for (int k = i; k < text.size(); ++k)
        if (text[k] < '0' || text[k] > '9')
            return false;
    // Read as 64 bits so that "2147483648" parses and is then refused by the range test; ok
    // catches texts too long even for 64 bits.
    bool ok = false;
    const qint64 v = text.toLongLong(&ok);
    if (!ok || v < std::numeric_limits<qint32>::min() || v > std::numeric_limits<qint32>::max())
        return false;
    value = qint32(v);
    return true;
}

bool CountersUp(const QString &counters, qint32 &oldValue, qint32 &newValue) {
    qint32 n = 0;
    if (!counters.isEmpty() && !ReadWholeNumber(counters, n))
        return false;
    if (n == std::numeric_limits<qint32>::max())
        return false;
    oldValue = n;
    newValue = n + 1;
    return true;
}

bool CountersDown(const QString &counters, qint32 &oldValue, qint32 &newValue) {
    qint32 n = 0;
    if (!counters.isEmpty() && !ReadWholeNumber(counters, n))
        return false;
    oldValue = n;
    newValue = n > 0 ? n - 1 : 0;
    return true;
}

QString CountersText(qint32 value) {
    return value == 0 ? QString() : QString::number(value);
}

namespace {

QString stepPart(const QString &part, int delta) {
    qint32 n = 0;
    if (!ReadWholeNumber(part, n))
        return part;
    // Widened first: 2147483647 stepped by 1 gives 2147483648 instead of overflowing.
    return QString::number(qint64(n) + delta);
}

} // namespace

QString StepPowerToughness(const QString &points, int delta) {
    QString power = "0", toughness = "0";
    const qsizetype slash = points.indexOf('/');
    if (slash >= 0) {
        power = points.left(slash);
        toughness = points.mid(slash + 1);
        if (power == "*")
            power = "0";
        if (toughness == "*")
            toughness = "0";
    }
    return stepPart(power, delta) + "/" + stepPart(toughness, delta);
}

bool FitsCommandField(const QString &text) {
    return !text.contains('|');
}

int RunQuarterTurn(bool animate, const std::function<qint64(int step)> &frame) {
    if (!animate) {
        frame(90);
        return 0;
    }
    // With steady 16 ms frames remaining runs 89, 73, 57, 41, 25, 9; 16 is then more than 9, so 9
    // is returned.
    int step = 1, remaining = 90;
    qint64 budget = 500, frameMs = 0;
    do {
        const qint64 elapsed = qMax<qint64>(0, frame(step));
        frameMs = elapsed % budget;
        budget -= elapsed;
        remaining -= step;
        // Time used up: jump to the end rather than divide by a spent budget.
        if (budget <= 0)
            break;
        // The remainder is below remaining, so remaining never reaches 0 and the next division is
        // defined.
        step = int(frameMs % remaining);
    } while (frameMs <= remaining);
    return remaining;
}
