/*
 * Turns a game's phase-bar definition into checked button records, and a row of button sizes into
 * positions. The reader stops at the first fault with Error set and no buttons in the list, so a
 * caller tests Error before it builds anything. The layout works from plain sizes and touches no
 * widget.
 */
#include "PhaseBar.h"

#include "platform/Compat.h"
#include "platform/IniFile.h"

#include <QFileInfo>
#include <QSet>

bool IsValidPhaseName(const QString &name) {
    // The empty test must come first, since front() needs a character.
    if (name.isEmpty() || name.front().isDigit())
        return false;
    // isLetterOrNumber accepts letters of any script; the limit of 128 narrows it to ASCII.
    for (QChar c : name)
        if (!(c == '_' || (c.unicode() < 128 && c.isLetterOrNumber())))
            return false;
    return true;
}

TPhaseBarDefinition ReadPhaseBarDefinition(const QString &fileName) {
    TPhaseBarDefinition def;
    if (!QFileInfo::exists(fileName)) {
        def.Error = "The phase-bar definition \"" + fileName + "\" is missing.";
        return def;
    }
    // Six keys a button: the file is read once.
    const TIniFile ini = TIniFile(fileName).Snapshot();
    const QString countText = ini.ReadString("Settings", "NumberOfButtons", "13");
    qint32 count = 0;
    if (!TryStrToInt(countText, count) || count < 1) {
        def.Error = "\"" + countText + "\" is not a valid number of phase buttons in \"" + fileName + "\".";
        return def;
    }
    QSet<QString> seen;
    for (int i = 1; i <= count; ++i) {
        const QString key = "Button" + QString::number(i);
        TPhaseButtonDef b;
        b.Name = ini.ReadString("Settings", key + ".Name", "Name");
        // A button without a name is read as "Name", so one such button passes and a second is
        // refused as a duplicate.
        if (!IsValidPhaseName(b.Name) || seen.contains(b.Name)) {
            def.Error = "Phase button " + QString::number(i) + " of \"" + fileName + "\" has the name \"" + b.Name +
                        "\", which is " + (seen.contains(b.Name) ? "already in use." : "not a valid name.");
            def.Buttons.clear();
            return def;
        }
        seen.insert(b.Name);
        b.Hint = ini.ReadString("Settings", key + ".Hint", "Hint");
        b.Announce = ini.ReadString("Settings", key + ".Announce", "declares the bi" + b.Name + " Step.");
        b.Turn = ini.ReadString("Settings", key + ".Turn", "nothing");
        b.Draw = ini.ReadString("Settings", key + ".Draw", "false");
        b.Rotate = ini.ReadString("Settings", key + ".Rotate", "false");
        def.Buttons.append(b);
    }
    return def;
}

TPhaseBarLayout LayoutPhaseBar(int barWidth, const QList<QSize> &buttonSizes, int top) {
    TPhaseBarLayout layout;
    int total = 0;
    for (const QSize &s : buttonSizes)
        total += s.width();
    // Each half truncates on its own, as the bar always did.
    int x = barWidth / 2 - total / 2;
    // A bar of 100 with buttons 25 and 26 wide starts at 50 - 25 = 25, giving lefts 25 and 50;
    // halving the difference instead would start at 24.
    for (const QSize &s : buttonSizes) {
        layout.Lefts.append(x);
        x += s.width();
    }
    // Without buttons there is no first or last entry to read, and Shape stays a null rectangle.
    if (!buttonSizes.isEmpty()) {
        const int first = layout.Lefts.first();
        layout.Shape =
            QRect(first, top, layout.Lefts.last() + buttonSizes.last().width() - first, buttonSizes.first().height());
    }
    return layout;
}
