// Run from an extracted package's bin/ folder (tests/package/check_packages.sh
// puts it there) by an unprivileged user: the program works as an installed
// copy, makes a token and saves a game through its menus, closes, and the
// deck builder builds its index and saves a deck; every file lands in the
// user's own folders with the modes that keep it private, and nothing in the
// read-only tree. Exit code 0 when all holds; each failure is printed.
#include "actions/ui/TokenDialog.h"
#include "core/ui/Instance.h"
#include "core/ui/MainUnit.h"
#include "deckbuilder/IndexStamp.h"
#include "deckbuilder/ui/DeckBuilderWindow.h"
#include "deckbuilder/ui/Quillmarch.h"
#include "platform/DataFolder.h"
#include "platform/ui/Prompts.h"
#include "support/TwoTables.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTextBrowser>
#include <cstdio>

namespace {

int failures = 0;

void check(bool holds, const QString &what) {
    std::printf("%s: %s\n", holds ? "ok" : "FAILED", qPrintable(what));
    if (!holds)
        ++failures;
}

void checkPrivate(const QString &path, bool folder) {
    const QFileInfo info(path);
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                                            QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    check(folder ? info.isDir() : info.isFile(), path + " is there");
    check(info.exists() && !(info.permissions() & others), path + " is its user's only");
}

void playTable(const TDataPlaces &places) {
    TScriptedPrompts prompts;
    TInstance app(places, &prompts);
    TForm1 &f = *app.Form1;
    f.InitializeAll();
    // View Readme opens the README through the same lookup as the data.
    check(f.DataPath("README.md") == places.Data + "README.md" && QFileInfo::exists(places.Data + "README.md"),
          "the README is found with the data: " + f.DataPath("README.md"));
    // ...and the menu item shows it, in a window of its own.
    f.miReadme->trigger();
    const auto *readme = f.findChild<QTextBrowser *>("ReadmeText");
    check(readme && readme->window()->isVisible() && readme->toPlainText().contains("Tessarolde") &&
              prompts.Messages.isEmpty(),
          "View Readme shows the README: " + prompts.Messages.join(' '));

    f.miToken->trigger();
    app.Form6->ebName->setText("Installed Elf");
    app.Form6->ebCopies->setText("1");
    app.Form6->bCreate->click();
    const QString token = places.User + "Games/Magic/Tokens/Installed Elf.card";
    checkPrivate(token, false);
    check(!QFileInfo::exists(places.Data + "Games/Magic/Database/Installed Elf.card"), "no token in the database");

    prompts.FileAnswers = {f.SavesFolder() + "evening"};
    f.SaveGame1Click();
    check(prompts.FileStarts.value(0) == places.User + "Games/Magic/Saves/",
          "Save Game starts in the user's saves: " + prompts.FileStarts.value(0));
    checkPrivate(places.User + "Games/Magic/Saves/evening.sav", false);
    check(f.WriteAutosave(true), "the autosave is written");
    checkPrivate(places.User + "Games/Magic/Saves/lastturn.sav", false);
    checkPrivate(places.User + "Games/Magic/Saves", true);
    checkPrivate(places.User + "gamelog.txt", false);
    check(QFileInfo::exists(places.User + "Games/Magic/Decks/Red and Green Demo.deck"),
          "the bundled decks are copied to the user's decks");
}

void buildDecks(const TDataPlaces &places) {
    TScriptedPrompts prompts;
    quillmarch::TQuillmarch program(places, &prompts);
    program.Show();
    const QString index = places.Cache + "Games/Magic/Editor/Indexes/cTotal.index";
    check(WaitUntil([&] { return QFileInfo::exists(index); }, 20000), "the deck builder's index is in the cache");
    check(
        WaitUntil([&] { return QFileInfo::exists(QFileInfo(index).path() + "/" + quillmarch::IndexStampFile); }, 20000),
        "the index keeps the stamp of the card folders it was built from");
    prompts.FileAnswers = {places.User + "Games/Magic/Decks/Mine.deck"};
    program.Form1()->SaveDeck1Click();
    check(QFileInfo::exists(places.User + "Games/Magic/Decks/Mine.deck"), "a deck is saved to the user's decks");
    check(prompts.FileStarts.value(0).startsWith(places.User + "Games/Magic/Decks"),
          "Save Deck starts in the user's decks: " + prompts.FileStarts.value(0));
}

} // namespace

int main(int argc, char **argv) {
    QApplication application(argc, argv);
    const TDataPlaces places = ProgramPlaces();
    check(places.Installed, "runs as an installed copy");
    check(places.Data == QDir::cleanPath(ExecutableFolder() + "../share/tessarolde") + "/",
          "reads its data from share/tessarolde: " + places.Data);
    check(places.User.startsWith(QDir::homePath()) || !qEnvironmentVariableIsEmpty("XDG_DATA_HOME"),
          "keeps the user's files in the user's folders: " + places.User);
    playTable(places);
    // Closing the table writes its settings.
    checkPrivate(places.Settings + "Tessarolde.ini", false);
    buildDecks(places);
    checkPrivate(places.Settings + "Quillmarch.ini", false);
    for (const QString &folder : {places.User, places.Settings, places.Cache})
        checkPrivate(folder, true);
    std::printf("%d failure(s)\n", failures);
    return failures == 0 ? 0 : 1;
}
