/*
 * Judges card fields, player names, card places and table totals against the limits in the header.
 * Each check returns an empty text for "acceptable" and otherwise a reason in words, so callers
 * test isEmpty() and can show the rest as it is. CardRecordProblem chains the single checks over a
 * whole card, and ReceivedCardFields builds a card from a peer's fields for such a check. The room
 * checks work on counts the caller passes in, as nothing here keeps state.
 */
#include "CardRules.h"

#include <QStringList>

#include <cmath>
#include <cstdint>

#include <utility>

namespace {

// Looks for the codes below 0x20 and for 0x7f; codes from 0x80 up pass. An empty text holds none.
bool hasControl(const QString &text, bool allowLineBreaks) {
    for (QChar c : text) {
        if (allowLineBreaks && (c == '\n' || c == '\r' || c == '\t'))
            continue;
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return true;
    }
    return false;
}

struct TTextRule {
    const char *what;
    int limit;
    bool allowLineBreaks;
};

// There is no default case, so a compiler can warn about a field that was forgotten; until it gets
// a case, such a field falls under the note's rule.
TTextRule textRule(TCardText field) {
    switch (field) {
    case TCardText::Text:
        return {"the card text", MaxCardTextLength, true};
    case TCardText::Cost:
        return {"the cost", MaxCardCostLength, false};
    case TCardText::Kind:
        return {"the type", MaxCardKindLength, false};
    case TCardText::Points:
        return {"the power and toughness", MaxCardPointsLength, true};
    case TCardText::Counters:
        return {"the counters text", MaxCardCountersLength, true};
    case TCardText::Transform:
        return {"the transform name", MaxCardTransformLength, false};
    case TCardText::Note:
        break;
    }
    return {"the note", MaxCardNoteLength, true};
}

} // namespace

// size() counts UTF-16 units, so a character outside the basic plane, such as most emoji, uses up
// two of the limit.
bool BoundedText(const QString &text, int limit, bool allowLineBreaks) {
    return text.size() <= limit && !hasControl(text, allowLineBreaks);
}

QString CardNameProblem(const QString &name) {
    bool ok = name.size() <= MaxCardNameLength && !hasControl(name, false) && !name.contains('\\');
    // Looks at whole parts between slashes: "a/../b" is refused because one part is "..", while
    // "a..b" passes. Trimming catches " .. " as well. An empty name passes.
    for (const QString &part : name.split('/'))
        ok = ok && part.trimmed() != "." && part.trimmed() != "..";
    if (ok)
        return QString();
    return QStringLiteral("the card name is not acceptable (at most %1 characters, no control characters, no \"\\\" "
                          "and no \".\" or \"..\" between \"/\")")
        .arg(MaxCardNameLength);
}

QString SetCodeProblem(const QString &set) {
    bool ok = set.size() <= MaxSetCodeLength;
    // isLetterOrNumber accepts letters of every script; the test against 0x80 narrows it to ASCII.
    for (QChar c : set)
        ok = ok && ((c.isLetterOrNumber() && c.unicode() < 0x80) || c == '_' || c == '-');
    if (ok)
        return QString();
    return "the set code \"" + set.left(40) + "\" is not acceptable";
}

// Stricter than CardNameProblem: no slash at all, and ".." is refused anywhere, even inside
// "a..b".
QString CardColourProblem(const QString &colour) {
    // Colours name default pictures.
    if (colour.size() <= MaxCardColourLength && !hasControl(colour, false) && !colour.contains('\\') &&
        !colour.contains('/') && !colour.contains(".."))
        return QString();
    return QStringLiteral("the colour is not acceptable");
}

QString CardTextName(TCardText field) {
    return QLatin1String(textRule(field).what);
}

QString CardTextProblem(TCardText field, const QString &text) {
    const TTextRule rule = textRule(field);
    if (text.size() > rule.limit)
        return QStringLiteral("%1 is longer than %2 characters").arg(QLatin1String(rule.what)).arg(rule.limit);
    if (hasControl(text, rule.allowLineBreaks))
        return QStringLiteral("%1 holds a control character").arg(QLatin1String(rule.what));
    return QString();
}

QString CardPlaceProblem(double x, double y) {
    // The bound counts on both sides of zero and includes the limit: -1000000 passes, 1000001 does
    // not. Infinity and NaN are refused.
    const auto within = [](double v) { return std::isfinite(v) && std::fabs(v) <= MaxCardCoordinate; };
    if (within(x) && within(y))
        return QString();
    return QStringLiteral("the place %1, %2 is farther than %3 pixels from the table's corner")
        .arg(x, 0, 'g', 12)
        .arg(y, 0, 'g', 12)
        .arg(MaxCardCoordinate);
}

// Takes 64 bits so that a number too large is seen before it is narrowed: 2147483648 is refused
// here instead of wrapping to a negative one.
QString CardIdProblem(qint64 id) {
    if (id > 0 && id <= INT32_MAX)
        return QString();
    return QStringLiteral("the card number %1 is not valid").arg(id);
}

QString ZoneRoomProblem(qsizetype held, qsizetype adding) {
    if (held + adding <= MaxCardsPerZone)
        return QString();
    return QStringLiteral("a zone holds at most %1 cards").arg(MaxCardsPerZone);
}

// Counts the same ten texts for every card. A text added to TCard must be added here too, or it
// escapes the table's budget.
TTableLoad CardLoad(const TCard &card) {
    TTableLoad load;
    load.Cards = 1;
    for (const QString *text : {&card.Name, &card.Text, &card.Cost, &card.Kind, &card.Color, &card.Points,
                                &card.Counters, &card.CardSet, &card.Transform, &card.Note})
        load.TextChars += text->size();
    return load;
}

// With 2000 cards held, one more is refused, but a moved one passes until 2100 are held. Adding
// nothing passes even on a table already over a limit.
QString TableRoomProblem(const TTableLoad &held, const TTableLoad &adding, bool moving) {
    const qint64 cards = MaxCardsOnTable + (moving ? MaxCardsInMotion : 0);
    if (adding.Cards > 0 && held.Cards + adding.Cards > cards)
        return QStringLiteral("the table holds %L1 cards, the most one table takes").arg(held.Cards);
    if (!moving && adding.TextChars > 0 && held.TextChars + adding.TextChars > MaxCardTextOnTable)
        return QStringLiteral("the cards on the table carry %L1 characters of text, the most one table takes")
            .arg(held.TextChars);
    return QString();
}

// An empty name passes; only length and forbidden characters are judged.
QString PlayerNameProblem(const QString &name) {
    if (BoundedText(name, MaxPlayerNameLength, false) && !name.contains('|') && !name.contains(':'))
        return QString();
    return QStringLiteral("a player's name has at most %1 characters and no control characters, \"|\" or \":\"")
        .arg(MaxPlayerNameLength);
}

QString ChatPaneLine(const QString &line) {
    QString out = line.left(MaxChatLineLength);
    // Done before the loop, which would otherwise turn the pair into two marks. Every replacement
    // keeps or shortens the text, so it stays within the length cut above.
    out.replace(QStringLiteral("\r\n"), QString(QChar(ChatLineBreakMark)));
    for (QChar &c : out) {
        const char16_t u = c.unicode();
        if (u == '\n' || u == '\r' || u == '\v' || u == '\f' || u == 0x85 || u == 0x2028 || u == 0x2029)
            c = QChar(ChatLineBreakMark);
        else if ((u < 0x20 && u != '\t') || u == 0x7f)
            c = ' ';
    }
    return out;
}

// Returns the first reason found, so a card with several problems reports one. A card named
// ArrowCardName is accepted before the other checks.
QString CardRecordProblem(const TCard &card) {
    if (card.Name == ArrowCardName)
        return QString();
    if (IsBandMarker(card.Name))
        return QStringLiteral("the card name is the name of a rubber band's marker");
    const QString name = CardNameProblem(card.Name);
    if (!name.isEmpty())
        return name;
    if (const QString place = CardPlaceProblem(card.X, card.Y); !place.isEmpty())
        return place;
    if (const QString set = SetCodeProblem(card.CardSet); !set.isEmpty())
        return set;
    if (const QString colour = CardColourProblem(card.Color); !colour.isEmpty())
        return colour;
    // Holds pointers into card, each paired with the field whose rule applies; a new free text
    // needs its pair here to be checked.
    const std::pair<TCardText, const QString *> texts[] = {
        {TCardText::Text, &card.Text},         {TCardText::Cost, &card.Cost},
        {TCardText::Kind, &card.Kind},         {TCardText::Points, &card.Points},
        {TCardText::Counters, &card.Counters}, {TCardText::Transform, &card.Transform},
        {TCardText::Note, &card.Note}};
    for (const auto &[field, text] : texts)
        if (const QString problem = CardTextProblem(field, *text); !problem.isEmpty())
            return problem;
    // Controller needs no test below 0 because the field is unsigned; the 255 that
    // ReceivedCardFields stores for a bad seat is refused here.
    if (card.Owner < 0 || card.Owner > 1 || card.Controller > 1)
        return QStringLiteral("the owner or controller is no player at the table");
    return QString();
}

// Only a wholly blank text becomes empty; any other is returned untrimmed, so " Back" keeps its
// leading blank.
QString TransformName(const QString &text) {
    return text.trimmed().isEmpty() ? QString() : text;
}

// Fields without a parameter, such as Text, Cost and the place, keep TCard's defaults. A
// controller outside 0 and 1 becomes 255, because a plain cast to eight bits would turn 256 into
// seat 0.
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
