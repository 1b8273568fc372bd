// Questions for a whole number: what could not be taken is said, and a
// number out of range is taken as the nearest end, visibly.
#include "Instance.h"
#include "MainUnit.h"
#include "core/NumberAnswers.h"
#include "platform/ui/Prompts.h"

bool TForm1::AskWholeNumber(const TNumberQuestion &question, qint32 &value, QString &shown) {
    QString typed;
    if (!App.Prompts.InputQuery(this, question.Caption, question.Prompt, typed))
        return false;
    // Nothing typed is nothing asked for, unless it counts as none.
    if (typed.trimmed().isEmpty()) {
        if (!question.EmptyIsZero)
            return false;
        typed = QStringLiteral("0");
    }
    const TNumberAnswer answer = ReadWholeNumber(typed, question.Low, question.High);
    const QString quoted = "\"" + typed.trimmed().left(20) + (typed.trimmed().size() > 20 ? "...\"" : "\"");
    switch (answer.Kind) {
    case TNumberAnswer::TKind::NotANumber:
        App.Prompts.ShowMessage(this, quoted + " is not a whole number, so " + question.Kept + ".");
        return false;
    case TNumberAnswer::TKind::Clamped: {
        const QString low = QString::number(question.Low), high = QString::number(question.High);
        const QString range = question.Low == std::numeric_limits<qint32>::min() ? "cannot be above " + high
                              : question.High == std::numeric_limits<qint32>::max()
                                  ? "cannot be below " + low
                                  : "goes from " + low + " to " + high;
        value = answer.Value;
        shown = QString::number(value);
        App.Prompts.ShowMessage(this, question.What + " " + range + ", so " + quoted + " is taken as " + shown + ".");
        return true;
    }
    case TNumberAnswer::TKind::Number:
        break;
    }
    value = answer.Value;
    shown = typed;
    return true;
}
