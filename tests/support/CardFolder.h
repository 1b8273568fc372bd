#pragma once
// A temporary data folder with the game "Magic" and a few card files.
#include "decks/DeckRows.h"
#include "decks/GameFolder.h"
#include "support/QtPrint.h"
#include "support/TempFolder.h"

#include <QByteArray>
#include <QString>
#include <ostream>

// Readable deck rows in test failures.
inline void PrintTo(const TDeckRow &row, std::ostream *os) {
    *os << "[" << row.Code.toStdString() << " | " << row.Quantity.toStdString() << " | " << row.Name.toStdString()
        << " | " << row.SetCode.toStdString() << "]";
}

// A deck row from UTF-8 texts: code, quantity, card name, set.
inline TDeckRow DeckRow(const char *code, const char *qty, const char *name, const char *set) {
    return {QString::fromUtf8(code), QString::fromUtf8(qty), QString::fromUtf8(name), QString::fromUtf8(set)};
}

struct CardFolder {
    TempFolder temp;
    TGameFolder game{temp.path(), QStringLiteral("Magic")};

    // Writes Games/Magic/Database/<fileName>.card.
    void card(const QString &fileName, const QByteArray &content) const {
        temp.write(QStringLiteral("Games/Magic/Database/") + fileName + QStringLiteral(".card"), content);
    }
    // A card file with a "Sets" and, when given, a "Type" line.
    void cardWithSets(const QString &fileName, const char *sets, const char *type = nullptr) const {
        QByteArray content = QByteArray("Name: ") + fileName.toUtf8() + "\nSets: " + sets + "\n";
        if (type)
            content += QByteArray("Type: ") + type + "\n";
        card(fileName, content + "Text: Nothing special.\n");
    }
    QString write(const QString &relative, const QByteArray &content) const { return temp.write(relative, content); }
};
