#pragma once
// A whole number typed in answer to a question: read, and held to the
// range the question allows, so the caller can say what it made of it.
#include <QString>

#include <limits>

struct TNumberAnswer {
    enum class TKind {
        Number,    // a whole number in range
        Clamped,   // a whole number outside the range: Value is the nearest end
        NotANumber // anything else: Value is unset
    };
    TKind Kind = TKind::NotANumber;
    qint32 Value = 0;
};

// Surrounding spaces are allowed; signs as the runtime's conversion takes them.
TNumberAnswer ReadWholeNumber(const QString &typed, qint32 low = std::numeric_limits<qint32>::min(),
                              qint32 high = std::numeric_limits<qint32>::max());
