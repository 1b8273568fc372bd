#pragma once
// The one program instance the table, lobby and saved-game targets drive,
// brought back between inputs to the state it had before the first: its
// table records, its windows and controls, its timers and its data folder.
#include <QString>
#include <QStringList>

class TInstance;
class TLobbyGames;
class TScriptedPrompts;

namespace fuzz {
// The instance, as a fresh one stands after its first table reset (player
// "Red", seat 0, one own card 100001 on zone 1 and one of the peer's,
// 200001, in zone 7), with nothing of an earlier input left. Call at the
// start of every input.
TInstance &freshTable();
// Runs the work an input's handlers posted (due timers, deferred deletes),
// so it happens inside that input. Call at the end of every input.
void settle();
TScriptedPrompts &prompts();
// A lobby of the instance made for this input (dropped at the next
// freshTable()).
TLobbyGames &lobby();

// Everything an input can leave behind, one line per item, with the data
// folder's path written as "<data>". Two instances in the same state give
// the same lines.
QStringList describeInstance();
// Ends the instance; the next freshTable() builds a new one on an empty
// data folder.
void renewInstance();
} // namespace fuzz
