/*
 * Gives the grids access to a deck row by column, builds and recognises the rows with a special
 * meaning, and adds up the security code. The code is a running sum over the main rows and then
 * the sideboard rows, and reaches the caller only when both lists were read without error.
 */
#include "DeckRows.h"

#include "platform/Compat.h"

QString TDeckRow::Cell(int column) const {
    switch (column) {
    case 0:
        return Code;
    case 1:
        return Quantity;
    case 2:
        return Name;
    case 3:
        return SetCode;
    default:
        return QString();
    }
}

void TDeckRow::SetCell(int column, const QString &value) {
    switch (column) {
    case 0:
        Code = value;
        break;
    case 1:
        Quantity = value;
        break;
    case 2:
        Name = value;
        break;
    case 3:
        SetCode = value;
        break;
    default:
        break;
    }
}

namespace {
const QString kDeckNamePrefix = QStringLiteral("NAME: ");
}

TDeckRow DeckNameRow(const QString &deckName) {
    return TDeckRow::Comment(kDeckNamePrefix + deckName);
}

bool IsDeckNameRow(const TDeckRow &row, QString *deckName) {
    // Comparing against a full comment row built from the same name checks the other cells at
    // once, so a card whose name merely starts with the prefix is not taken for a deck name.
    if (row != TDeckRow::Comment(row.Name) || !row.Name.startsWith(kDeckNamePrefix))
        return false;
    if (deckName)
        *deckName = row.Name.mid(kDeckNamePrefix.size());
    return true;
}

TDeckRow ExportHeaderRow() {
    return {QStringLiteral("Zone"), QStringLiteral("Quantity"), QStringLiteral("Card"), QStringLiteral("Set")};
}

quint32 SecurityCodeTerm(const QString &name, qint32 quantity, quint32 weight) {
    quint32 sum = 0;
    const QByteArray bytes = name.toUtf8();
    // Through quint8 a byte above 127 counts the same whether char is signed or not; a negative
    // quantity wraps.
    for (char c : bytes)
        sum += quint32(quint8(c)) * quint32(quantity) * weight;
    return sum;
}

bool GetSecurityCodeFromRows(const QList<TDeckRow> &mainRows, const QList<TDeckRow> &sideRows, qint32 &code,
                             QString *error) {
    quint32 sum = 0;
    auto add = [&](const QList<TDeckRow> &rows, quint32 weight) {
        for (const TDeckRow &row : rows) {
            // Skipped before the quantity is parsed, since the "//" of a comment and the empty
            // cell of a blank grid row would fail as numbers.
            if (row.Code == QLatin1String("CM") || row.Name.isEmpty())
                continue;
            qint32 quantity = 0;
            if (!TryStrToInt(row.Quantity, quantity)) {
                if (error)
                    *error = QStringLiteral("Error in reading deck: the quantity \"%1\" of %2 is not a whole number.")
                                 .arg(row.Quantity, row.Name);
                return false;
            }
            sum += SecurityCodeTerm(row.Name, quantity, weight);
        }
        return true;
    };
    if (!add(mainRows, MainDeckWeight) || !add(sideRows, SideboardWeight))
        return false;
    code = qint32(sum);
    return true;
}
