#pragma once
// The card a "CreateCard|" or "ChangeAndRedrawCard|" command carries, as the
// receiver reads it: the same twenty-field form, the place and the note only
// in "CreateCard|".
#include "TableRecords.h"

#include <QtGlobal>

enum class TCardFormKind { CreateCard, ChangeAndRedrawCard };

struct TCardForm {
    // The player whose zone numbering the zone field uses: field 11 of
    // "CreateCard|", field 1 of "ChangeAndRedrawCard|".
    qint32 Sender = 0;
    qint32 Zone = 0;
    // Name, face, identifier, tapped, counters, owner, untaps, set,
    // controller, colour, power and toughness, attacking, transform name; X,
    // Y and Note for "CreateCard|".
    TCard Card;
};
