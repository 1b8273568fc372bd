// The program instance the table, lobby and saved-game targets drive.
#include "FuzzApp.h"
#include "core/CardAnimation.h"
#include "core/ui/Instance.h"
#include "core/ui/MainUnit.h"
#include "platform/ui/Prompts.h"
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTextEdit>

namespace fuzz {
TScriptedPrompts &prompts() {
    static TScriptedPrompts *p = new TScriptedPrompts();
    return *p;
}

void clearPrompts() {
    TScriptedPrompts &p = prompts();
    p.Messages.clear();
    p.Errors.clear();
    p.Questions.clear();
    p.OpenedUrls.clear();
    p.InputAnswers.clear();
    p.FileAnswers.clear();
    p.YesNoAnswers.clear();
}

TInstance &instance() {
    static TInstance *app = [] {
        ensureApp();
        // A fade or a turn would cost each input half a second of waiting.
        AnimateCards = false;
        const QString folder = QDir(scratchFolder()).filePath("table");
        QDir().mkpath(folder);
        QFile ini(folder + "/Tessarolde.ini");
        if (ini.open(QIODevice::WriteOnly))
            ini.write("[Settings]\nName=Red\n");
        ini.close();
        // Leaked on purpose: the process ends with the fuzzer.
        auto *made = new TInstance(folder, &prompts());
        return made;
    }();
    return *app;
}

void resetTable() {
    TForm1 &f = *instance().Form1;
    f.SocketCommunications.clear();
    f.SaveGameList.clear();
    f.SaveGameListBytes = 0;
    f.LoadingSavedGame = false;
    f.ReceivingLoadedGame = false;
    f.AwaitingLoadAnswer = false;
    f.reChat->clear();
    f.PlayerNumber = 0;
    f.InitializeAll();
    // One own card on the table (zone 1) and one of the peer's, which this
    // side keeps in zone 7, for the card commands to find.
    TPlayer &own = f.Player[0];
    if (own.Tabletop.Self[1] && own.Tabletop.Self[7]) {
        f.CreateCard(own.Tabletop.Self[1], 100, 120, "Bear", 100001, false, false, QString(), 0, own.Tabletop.Deck[1],
                     true, "M10", 0, QString(), "2/2", false, QString(), QString());
        f.CreateCard(own.Tabletop.Self[7], 200, 120, "Wolf", 200001, false, false, QString(), 1, own.Tabletop.Deck[7],
                     true, "M10", 1, QString(), "3/3", false, QString(), QString());
    }
    // Work posted by the handlers (timers due, deferred deletes) runs now,
    // inside this input.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    clearPrompts();
}

} // namespace fuzz
