// The lobby's Games page: the games list shown from its model, creating,
// cancelling and joining games, the lobby commands carried by the chat
// session, and the deck buttons acting on the deck the New Game dialog shows.
#include "ircChat.h"

#include "LobbyGames.h"
#include "core/ui/Instance.h"
#include "core/ui/MainUnit.h"
#include "gamesetup/ui/NewGameDialog.h"
#include "lobby/xmpp/uxmpp.h"
#include "lobby/xmpp/xmltag.h"
#include "platform/ui/Prompts.h"

#include <QComboBox>
#include <QGroupBox>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTimer>

// Needs the controls from BuildComponents to exist, since it sets labels and connects buttons at
// once. The check-in and connection results go through Run, as the clicks below do.
void TxmppChatForm::ConnectLobbyGames() {
    Lobby->SendRoom = [this](const QByteArray &body) {
        // Without a conference there is no room to address, so the body is dropped.
        if (!Xmpp->FConference.isEmpty())
            Xmpp->SendRoomMessage("qtessdata@" + Xmpp->FConference, body);
    };
    Lobby->SendPersonal = [this](const QString &user, const QByteArray &body) {
        Xmpp->SendPersonalMessage(user.toUtf8() + "@" + ChatHost().toUtf8(), body);
    };
    LobbyCommandReader = [this](const QByteArray &command, const QString &account, const QStringList &spellings) {
        Lobby->ServerCommand(command, account, spellings);
    };
    Lobby->OnLobbyLine = [this](const QString &line) { AddLobbyLine(line); };
    Lobby->OnCentralServerPrivacy = [this] { ShowCentralServerPrivacy(); };
    ShowCentralServerPrivacy();
    Lobby->OnCheckInReply = [this](bool ok, const QString &message) {
        Run([this, ok, message] { CheckInReply(ok, message); });
    };
    Lobby->CentralServerSocket.OnRunDone = [this](bool connected) {
        Run([this, connected] { CentralServerRunDone(connected); });
    };
    Lobby->OnHandedOff = [this] {
        // An accepted request closed the own advert.
        bCreateGame->setEnabled(true);
        bJoin->setEnabled(true);
        hide();
    };
    Lobby->OnJoinStopped = [this] {
        bCreateGame->setEnabled(true);
        bJoin->setEnabled(true);
    };
    Lobby->Games.OnChanged = [this] { ShowGamesList(); };
    auto on = [this](QPushButton *b, void (TxmppChatForm::*handler)()) {
        connect(b, &QPushButton::clicked, this, [this, handler] { Run([this, handler] { (this->*handler)(); }); });
    };
    on(bCreateGame, &TxmppChatForm::bCreateGameClick);
    on(bCancelGame, &TxmppChatForm::bCancelGameClick);
    on(bJoin, &TxmppChatForm::bJoinClick);
    on(bLoadDeck, &TxmppChatForm::bLoadDeckClick);
    on(bGamesLoadDeck, &TxmppChatForm::bLoadDeckClick);
    on(bSwap, &TxmppChatForm::bSwapClick);
}

// The selection is remembered by creator, not by row number: if "ann" stood in row 2 and the row
// above her goes, she is found again in row 1.
void TxmppChatForm::ShowGamesList() {
    const QList<QStringList> &rows = Lobby->Games.Rows();
    const QString selected = sgGamesList->currentRow() >= 0 && sgGamesList->item(sgGamesList->currentRow(), 0)
                                 ? sgGamesList->item(sgGamesList->currentRow(), 0)->text()
                                 : QString();
    sgGamesList->setRowCount(int(rows.size()));
    // The table owns its cells, and setItem deletes the one it replaces; value(c) gives an empty
    // text where a row is shorter than the table.
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < sgGamesList->columnCount(); ++c)
            sgGamesList->setItem(r, c, new QTableWidgetItem(rows[r].value(c)));
    // The selection stays on the same advert while rows come and go.
    sgGamesList->clearSelection();
    for (int r = 0; r < rows.size(); ++r)
        if (!selected.isEmpty() && rows[r].value(0) == selected)
            sgGamesList->selectRow(r);
}

void TxmppChatForm::bCreateGameClick() {
    // The game's joiner clears the table: a game on it ends only if the player says so.
    if (!TableGameMayEnd())
        return;
    // Create and Join stay off while the own advert stands; bCancelGameClick, OnHandedOff and
    // OnJoinStopped turn them on again.
    bJoin->setEnabled(false);
    bNewGame->hide();
    Lobby->CreateGame(cbGame->currentText(), cbFormat->currentText(), cbType->currentText(), ebDescription->text(),
                      ebPassword->text());
    bCreateGame->setEnabled(false);
}

void TxmppChatForm::bCancelGameClick() {
    TForm1 &f = *App.Form1;
    bNewGame->setVisible(f.ServerBasedGame || f.ClientConnected());
    // An enabled Create button means no own advert stands, so there is nothing to cancel.
    if (bCreateGame->isEnabled())
        return;
    Lobby->CancelGame();
    bCreateGame->setEnabled(true);
    bJoin->setEnabled(true);
}

void TxmppChatForm::bJoinClick() {
    // A row of the search list stands for the same advert in the games list.
    QTableWidget *list = GamesListStack->currentWidget() == sgSearchList ? sgSearchList : sgGamesList;
    const int row = list->currentRow();
    // The current row can outlast the selection, since ShowGamesList clears the selection and
    // leaves the current cell; a row that does not look selected is not joined.
    if (row < 0 || !list->item(row, 0) || list->selectionModel()->selectedRows().isEmpty())
        return;
    const QString creator = list->item(row, 0)->text();
    if (!TableGameMayEnd())
        return;
    // Looked up by name after the question about the table's game: the list may have changed
    // meanwhile, and a search row has another number, row 0 there perhaps being row 5 here. An
    // advert that is gone joins nothing.
    const QList<QStringList> &rows = Lobby->Games.Rows();
    for (int r = 0; r < rows.size(); ++r)
        if (rows[r].value(0) == creator) {
            Lobby->Join(r);
            return;
        }
}

void TxmppChatForm::bLoadDeckClick() {
    App.Form2->bLoadClick(this);
}

void TxmppChatForm::bSwapClick() {
    App.Form2->bSwapClick(DeckGrid, SBGrid);
}

void TxmppChatForm::RoomJoinRefused(int room, TXMLTag *presence) {
    // One counter for each room slot, grown with zeros up to this one. With RoomJoinRetries at 3,
    // say, refusals one to three set a new try and the fourth writes the message below.
    while (roomJoinTries_.size() <= room)
        roomJoinTries_.append(0);
    if (++roomJoinTries_[room] <= RoomJoinRetries) {
        TXmpp *client = Xmpp;
        QTimer::singleShot(RoomJoinRetryMs, this, [this, client, room] {
            // The session may have been replaced or ended during the wait; a retry meant for the
            // old client is then dropped.
            if (Xmpp == client)
                Xmpp->RejoinRoom(room);
        });
        return;
    }
    TXMLTag *error = presence->GetFirstTag("error");
    const QByteArray text = error ? error->GetBasicText("text") : QByteArray();
    // section keeps the part before the '@', so the user reads the room's name without its host.
    AddLobbyLine("Could not enter the room " + QString::fromUtf8(Xmpp->FRoomName.value(room)).section('@', 0, 0) +
                 (text.isEmpty() ? QString(".") : ": " + QString::fromUtf8(text)));
}
