#include "CardRules.h"

#include <QStringList>

namespace {

bool hasControl(const QString &text, bool allowLineBreaks) {
    for (QChar c : text) {
        if (allowLineBreaks && (c == '\n' || c == '\r' || c == '\t'))
            continue;
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return true;
    }
    return false;
}

// Set codes name picture folders.
bool safeSetCode(const QString &set) {
    if (set.size() > 16)
        return false;
    for (QChar c : set)
        if (!(c.isLetterOrNumber() && c.unicode() < 0x80) && c != '_' && c != '-')
            return false;
    return true;
}

// Colours name default pictures.
bool safeColour(const QString &colour) {
    return colour.size() <= 64 && !hasControl(colour, false) && !colour.contains('\\') && !colour.contains('/') &&
           !colour.contains("..");
}

} // namespace

bool BoundedText(const QString &text, int limit, bool allowLineBreaks) {
    return text.size() <= limit && !hasControl(text, allowLineBreaks);
}

QString CardNameProblem(const QString &name) {
    bool ok = name.size() <= MaxCardNameLength && !hasControl(name, false) && !name.contains('\\');
    for (const QString &part : name.split('/'))
        ok = ok && part.trimmed() != "." && part.trimmed() != "..";
    if (ok)
        return QString();
    return QStringLiteral("the card name is not acceptable (at most %1 characters, no control characters, no \"\\\" "
                          "and no \".\" or \"..\" between \"/\")")
        .arg(MaxCardNameLength);
}

QString CardRecordProblem(const TCard &card) {
    if (card.Name == ArrowCardName)
        return QString();
    const QString name = CardNameProblem(card.Name);
    if (!name.isEmpty())
        return name;
    if (!safeSetCode(card.CardSet))
        return "the set code \"" + card.CardSet.left(40) + "\" is not acceptable";
    if (!safeColour(card.Color))
        return QStringLiteral("the colour is not acceptable");
    if (!BoundedText(card.Text, 20000, true) || !BoundedText(card.Cost, 200, false) ||
        !BoundedText(card.Kind, 500, false) || !BoundedText(card.Points, 500, true) ||
        !BoundedText(card.Counters, 2000, true) || !BoundedText(card.Transform, 500, false) ||
        !BoundedText(card.Note, 20000, true))
        return QStringLiteral("a text field is too long or holds control characters");
    if (card.Owner < 0 || card.Owner > 1 || card.Controller > 1)
        return QStringLiteral("the owner or controller is no player at the table");
    return QString();
}

TCard ReceivedCardFields(const QString &name, const QString &set, const QString &color, const QString &points,
                         const QString &counters, const QString &transform, const QString &note, qint32 owner,
                         qint32 controller) {
    TCard card;
    card.Name = name;
    card.CardSet = set;
    card.Color = color;
    card.Points = points;
    card.Counters = counters;
    card.Transform = transform;
    card.Note = note;
    card.Owner = owner;
    // Out of a seat's range stays out of it in the narrow field.
    card.Controller = std::uint8_t(controller < 0 || controller > 1 ? 255 : controller);
    return card;
}
