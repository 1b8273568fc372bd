// Until the peer protocol lands: the chat pane takes plain lines, nothing is
// sent or logged, and no socket exists.
#include "MainUnit.h"

#include <QTextEdit>

void TForm1::SendData(const QString &) {}

void TForm1::AddChatLine(const QString &line, const QString &) { reChat->append(line); }

void TForm1::OpenGameLog() {}

void TForm1::CloseGameLog() {}

void TForm1::CreateSockets() {}

bool TForm1::ClientConnected() const { return false; }

void TForm1::CreateSoundThreads() {}
