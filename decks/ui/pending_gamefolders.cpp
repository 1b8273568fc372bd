// Until the settings and game folders land: the folder scans fill the menus
// and the phase bar stays empty.
#include "core/Strings.h"
#include "core/ui/MainUnit.h"
#include "platform/IniFile.h"

#include <QAction>
#include <QDir>
#include <QMenu>

namespace {

// Calls found with the path of each direct subfolder in name order; a missing folder gives no
// calls, so its menu gains no entries.
void scan(const QString &folder, const std::function<void(const QString &)> &found) {
    QDir dir(folder);
    if (!dir.exists())
        return;
    const QStringList names = dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &name : names)
        found(dir.filePath(name));
}

QString lastPart(const QString &path) { return path.section('/', -1); }

} // namespace

// Games must come first: GameDirectoryFound reads GameName, which is the settings section for the
// other three and part of the Buttons path.
void TForm1::ScanGameFolders() {
    scan(DataPath("Games\\"), [this](const QString &f) { GameDirectoryFound(f); });
    scan(DataPath("Tabletops\\"), [this](const QString &f) { WallpaperDirectoryFound(f); });
    scan(DataPath("Icons\\"), [this](const QString &f) { IconDirectoryFound(f); });
    scan(DataPath("Games\\" + GameName + "\\Buttons\\"), [this](const QString &f) { ButtonDirectoryFound(f); });
}

void TForm1::GameDirectoryFound(const QString &folder) {
    // The present value is passed as the fallback. This runs once per folder found, so without any
    // game folder GameName stays as it was.
    GameName = TIniFile(SettingsFileName()).ReadString("Settings", "GameName", GameName);
    miGame->addAction(lastPart(folder))->setCheckable(true);
}

void TForm1::WallpaperDirectoryFound(const QString &folder) {
    TabletopSet = TIniFile(SettingsFileName()).ReadString(GameName, "TabletopSet", TabletopSet);
    miWallpaper->addAction(lastPart(folder))->setCheckable(true);
}

void TForm1::IconDirectoryFound(const QString &folder) {
    IconSet = TIniFile(SettingsFileName()).ReadString(GameName, "IconSet", IconSet);
    miIcons->addAction(lastPart(folder))->setCheckable(true);
}

void TForm1::ButtonDirectoryFound(const QString &folder) {
    ButtonSet = TIniFile(SettingsFileName()).ReadString(GameName, "ButtonSet", ButtonSet);
    miButtons->addAction(lastPart(folder))->setCheckable(true);
}

// Keeps the entries exclusive by hand: the clicked one is checked, even if the click had just
// unchecked it, and the others are cleared.
void TForm1::ButtonItemClick(QAction *sender) {
    ButtonSet = sender->text();
    for (QAction *a : miButtons->actions())
        a->setChecked(a == sender);
}
