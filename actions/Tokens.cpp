/*
 * Checks a token's colour and name before a card is made from them. An unknown colour falls back
 * to a default, while a bad name gives a message ready to be shown.
 */
#include "Tokens.h"

#include "core/CardRules.h"

const QStringList &TokenColorItems() {
    static const QStringList items = {"Artifact", "White", "Blue", "Black", "Red", "Green", "Gold", "Colorless"};
    return items;
}

QString TokenColor(const QString &typed) {
    // The whole text must match: "red" comes back as "red", but "red" with a blank after it
    // becomes "Colorless".
    for (const QString &item : TokenColorItems())
        if (typed.toLower() == item.toLower())
            return typed;
    return QStringLiteral("Colorless");
}

QString TokenNameProblem(const QString &name) {
    const QString card = CardNameProblem(name);
    if (!card.isEmpty())
        return "A token's name cannot be taken: " + card + ".";
    if (name.contains(QLatin1Char('\\')) || name.contains(QLatin1Char('/')) || name.contains(QLatin1String("..")) ||
        name.contains(QChar(0)))
        return QStringLiteral("A token's name cannot hold \"\\\", \"/\", \"..\" or a NUL character: its card file "
                              "must stay in the card database.");
    return QString();
}
