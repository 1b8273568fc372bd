// The program instance the table, lobby and saved-game targets drive. Making
// a new one costs far more than an input; instead the state after the first
// preparation is recorded and put back before every input: the table
// records, every control of every window, the timers and the data folder.
#include "FuzzTable.h"
#include "FuzzApp.h"
#include "core/ui/CommunicationsWindow.h"
#include "core/ui/Instance.h"
#include "core/ui/MainUnit.h"
#include "lobby/ui/LobbyGames.h"
#include "platform/ui/ImageControl.h"
#include "platform/ui/LayeredImage.h"
#include "platform/ui/Prompts.h"
#include "saves/SavedGame.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QTextEdit>
#include <QTimer>
#include <map>
#include <memory>

namespace fuzz {
namespace {

// The trailing slash matters: theKit appends a file name directly to this path.
QString tableFolder() {
    return QDir(scratchFolder()).filePath("table") + "/";
}

// Tells which fields of a ControlState are filled and which type putBack casts to. stateOf sets it
// from a successful qobject_cast, which is what makes the static_cast in putBack valid. Plain
// means that only the fields common to all widgets count.
enum class Kind { Plain, Label, LineEdit, Button, TextPane, PlainPane, List, Combo, Layered, Picture };

// One control's state as far as an input can change it.
struct ControlState {
    // Turns null when the widget is deleted, so putBack can skip a control that an input
    // destroyed.
    QPointer<QWidget> widget;
    Kind kind = Kind::Plain;
    // Set for widgets whose object name starts with "qt_"; their geometry, limits and hidden flag
    // are neither put back nor described.
    bool internal = false;
    bool hidden = false;
    bool enabled = true;
    QRect geometry;
    QSize minimum, maximum;
    QString title;
    QString text;
    bool checked = false;
    QStringList items;
    // -1 stands for no current row or entry, as in Qt's own lists and combo boxes.
    int current = -1;
    // A plain text pane keeps its plain text here too. Empty means an empty document for both
    // kinds.
    QString html; // text panes
    // Copies of the layers share their image data with the control until one side is changed, so
    // recording costs little and the cache keys stay equal for untouched images.
    QList<TLayer> layers;
    QImage picture;
    qint32 tag = 0;
    QString help;
};

// An action is not a widget, so controlsOf does not find it; it is recorded and put back
// separately.
struct ActionState {
    QPointer<QAction> action;
    QString text;
    bool checked, visible, enabled;
};

struct TimerState {
    QPointer<QTimer> timer;
    bool active;
    int interval;
};

// The main window's own fields outside the table records.
struct FormFields {
    // A new field has to be added in three places: here, in Of and in PutBack. If PutBack lacks
    // it, a value left by one input is still there for the next.
    bool Splitting;
    qint32 SplitX, SplitY;
    QString LastCardSet, LastCardName;
    bool ArrowIsPopup;
    int WheelRemainder;
    bool LoadingSavedGame, AwaitingLoadAnswer, ReceivingLoadedGame, ReceivingCurrentGame;
    bool FreshGameOffered, KeepQuestionExpected, AwaitingPong;
    qint64 SaveGameListBytes;
    QList<QImage> CardList;
    QStringList CardNames;
    QImage BAShadow, BANormal, imgFlipped, imgSmallCard, FlatBitmap;
    QStringList PhaseAnnounce, PhaseShape, PhaseTurn, PhaseDraw, PhaseRotate, PhaseCombat;
    QHash<QString, QStringList> TokenCards;

    static FormFields Of(const TForm1 &f) {
        // The values are matched to the members by position, so this order must be the order of
        // the declarations. Two neighbours of the same type, such as LoadingSavedGame and
        // AwaitingLoadAnswer, could be swapped here without a compile error.
        return {f.Splitting,
                f.SplitX,
                f.SplitY,
                f.LastCardSet,
                f.LastCardName,
                f.ArrowIsPopup,
                f.WheelRemainder,
                f.LoadingSavedGame,
                f.AwaitingLoadAnswer,
                f.ReceivingLoadedGame,
                f.ReceivingCurrentGame,
                f.FreshGameOffered,
                f.KeepQuestionExpected,
                f.AwaitingPong,
                f.SaveGameListBytes,
                f.CardList,
                f.CardNames,
                f.BAShadow,
                f.BANormal,
                f.imgFlipped,
                f.imgSmallCard,
                f.FlatBitmap,
                f.PhaseAnnounce,
                f.PhaseShape,
                f.PhaseTurn,
                f.PhaseDraw,
                f.PhaseRotate,
                f.PhaseCombat,
                f.TokenCards};
    }
    void PutBack(TForm1 &f) const {
        f.Splitting = Splitting;
        f.SplitX = SplitX;
        f.SplitY = SplitY;
        f.LastCardSet = LastCardSet;
        f.LastCardName = LastCardName;
        f.ArrowIsPopup = ArrowIsPopup;
        f.WheelRemainder = WheelRemainder;
        f.LoadingSavedGame = LoadingSavedGame;
        f.AwaitingLoadAnswer = AwaitingLoadAnswer;
        f.ReceivingLoadedGame = ReceivingLoadedGame;
        f.ReceivingCurrentGame = ReceivingCurrentGame;
        f.FreshGameOffered = FreshGameOffered;
        f.KeepQuestionExpected = KeepQuestionExpected;
        f.AwaitingPong = AwaitingPong;
        f.SaveGameListBytes = SaveGameListBytes;
        f.CardList = CardList;
        f.CardNames = CardNames;
        f.BAShadow = BAShadow;
        f.BANormal = BANormal;
        f.imgFlipped = imgFlipped;
        f.imgSmallCard = imgSmallCard;
        f.FlatBitmap = FlatBitmap;
        f.PhaseAnnounce = PhaseAnnounce;
        f.PhaseShape = PhaseShape;
        f.PhaseTurn = PhaseTurn;
        f.PhaseDraw = PhaseDraw;
        f.PhaseRotate = PhaseRotate;
        f.PhaseCombat = PhaseCombat;
        f.TokenCards = TokenCards;
    }
};

// Tells whether the layers can be left alone. Bitmaps are compared by cache key, not by pixels: an
// equal key means shared, unchanged data, while an image redrawn with the same pixels counts as
// different and merely costs a rebuild.
bool sameLayers(const TLayeredImage &image, const QList<TLayer> &b) {
    if (image.LayerCount() != b.size())
        return false;
    // The counts are equal here, so b[i] stays in range.
    for (int i = 0; i < image.LayerCount(); ++i) {
        const TLayer &x = image.Layer(i), &y = b[i];
        if (x.Bitmap.cacheKey() != y.Bitmap.cacheKey() || x.Position != y.Position || x.Angle != y.Angle ||
            x.Scale != y.Scale || x.Scaled != y.Scaled || x.AlphaHit != y.AlphaHit || x.MasterAlpha != y.MasterAlpha ||
            x.LayerOptions != y.LayerOptions || x.Visible != y.Visible ||
            QString::number(x.BitmapCenter.x()) != QString::number(y.BitmapCenter.x()) ||
            QString::number(x.BitmapCenter.y()) != QString::number(y.BitmapCenter.y()))
            return false;
    }
    return true;
}

QList<TLayer> layersOf(const TLayeredImage &image) {
    QList<TLayer> out;
    for (int i = 0; i < image.LayerCount(); ++i)
        out.append(image.Layer(i));
    return out;
}

// Lists each window followed by its descendants, parents ahead of their children. putBack relies
// on that order for the enabled state, and describeControls walks the same list.
QList<QWidget *> controlsOf(TInstance &app) {
    QList<QWidget *> out;
    for (QWidget *window : app.Windows()) {
        out.append(window);
        out.append(window->findChildren<QWidget *>());
    }
    return out;
}

// Reads one control into a record, used both for the state to return to and for describing the
// present one. The first cast that succeeds decides the kind; TLayeredImage is tried before
// TImageControl, so a control that is both is recorded with its layers.
ControlState stateOf(QWidget *w) {
    ControlState s;
    s.widget = w;
    s.internal = w->objectName().startsWith(QLatin1String("qt_"));
    // isHidden is the control's own flag. isVisible would also be false for each control of a
    // closed window and so could not tell them apart.
    s.hidden = w->isHidden();
    s.enabled = w->isEnabled();
    s.geometry = w->geometry();
    s.minimum = w->minimumSize();
    s.maximum = w->maximumSize();
    s.title = w->windowTitle();
    if (auto *label = qobject_cast<QLabel *>(w)) {
        s.kind = Kind::Label;
        s.text = label->text();
    } else if (auto *edit = qobject_cast<QLineEdit *>(w)) {
        s.kind = Kind::LineEdit;
        s.text = edit->text();
    } else if (auto *button = qobject_cast<QAbstractButton *>(w)) {
        s.kind = Kind::Button;
        s.text = button->text();
        s.checked = button->isChecked();
    } else if (auto *pane = qobject_cast<QTextEdit *>(w)) {
        s.kind = Kind::TextPane;
        // toHtml returns a full page of markup even for an empty document. Leaving html empty lets
        // putBack use clear and keeps the pane out of the description.
        if (!pane->document()->isEmpty())
            s.html = pane->toHtml();
    } else if (auto *plain = qobject_cast<QPlainTextEdit *>(w)) {
        s.kind = Kind::PlainPane;
        s.html = plain->toPlainText();
    } else if (auto *list = qobject_cast<QListWidget *>(w)) {
        s.kind = Kind::List;
        for (int i = 0; i < list->count(); ++i)
            s.items.append(list->item(i)->text());
        s.current = list->currentRow();
    } else if (auto *combo = qobject_cast<QComboBox *>(w)) {
        s.kind = Kind::Combo;
        for (int i = 0; i < combo->count(); ++i)
            s.items.append(combo->itemText(i));
        s.current = combo->currentIndex();
        // In an editable combo box the text can differ from the chosen entry, so it is kept beside
        // the index.
        s.text = combo->currentText();
    } else if (auto *image = qobject_cast<TLayeredImage *>(w)) {
        s.kind = Kind::Layered;
        s.layers = layersOf(*image);
        s.picture = image->Bitmap;
        s.tag = image->Tag;
        s.help = image->HelpKeyword;
    } else if (auto *control = qobject_cast<TImageControl *>(w)) {
        s.kind = Kind::Picture;
        s.picture = control->Picture;
        s.tag = control->Tag;
        s.help = control->HelpKeyword;
    }
    return s;
}

// Puts back what differs; equal controls are not touched, so nothing repaints.
// The kind was found when the state was recorded: no casts on the way back.
void putBack(const ControlState &s) {
    // The control may have been deleted since it was recorded.
    QWidget *w = s.widget;
    if (!w)
        return;
    switch (s.kind) {
    case Kind::Label: {
        auto *label = static_cast<QLabel *>(w);
        if (label->text() != s.text)
            label->setText(s.text);
        break;
    }
    case Kind::LineEdit: {
        auto *edit = static_cast<QLineEdit *>(w);
        if (edit->text() != s.text)
            edit->setText(s.text);
        break;
    }
    case Kind::Button: {
        auto *button = static_cast<QAbstractButton *>(w);
        if (button->text() != s.text)
            button->setText(s.text);
        if (button->isChecked() != s.checked)
            button->setChecked(s.checked);
        break;
    }
    case Kind::TextPane: {
        auto *pane = static_cast<QTextEdit *>(w);
        // The recorded state was empty, so the test needs no markup to be built.
        if (s.html.isEmpty()) {
            if (!pane->document()->isEmpty())
                pane->clear();
        } else if (pane->toHtml() != s.html) {
            pane->setHtml(s.html);
        }
        break;
    }
    case Kind::PlainPane: {
        auto *plain = static_cast<QPlainTextEdit *>(w);
        // For an empty record it is enough to ask whether the document is empty; only otherwise is
        // the whole text fetched and compared.
        if (s.html.isEmpty() ? !plain->document()->isEmpty() : plain->toPlainText() != s.html)
            plain->setPlainText(s.html);
        break;
    }
    case Kind::List: {
        auto *list = static_cast<QListWidget *>(w);
        // Unequal counts end the comparison before it starts, so s.items[i] stays in range. One
        // changed row is enough to refill the whole list.
        bool same = list->count() == s.items.size();
        for (int i = 0; same && i < list->count(); ++i)
            same = list->item(i)->text() == s.items[i];
        if (!same) {
            list->clear();
            list->addItems(s.items);
        }
        // Comes after the refill, because clear drops the current row. A recorded -1 takes the
        // selection of a current row away again.
        if (list->currentRow() != s.current)
            list->setCurrentRow(s.current);
        break;
    }
    case Kind::Combo: {
        auto *combo = static_cast<QComboBox *>(w);
        bool same = combo->count() == s.items.size();
        for (int i = 0; same && i < combo->count(); ++i)
            same = combo->itemText(i) == s.items[i];
        if (!same) {
            combo->clear();
            combo->addItems(s.items);
        }
        // Refilling can move the index by itself, so the index is compared only now.
        if (combo->currentIndex() != s.current)
            combo->setCurrentIndex(s.current);
        // Has to follow the index, since choosing an entry overwrites the edit text.
        if (combo->isEditable() && combo->currentText() != s.text)
            combo->setEditText(s.text);
        break;
    }
    case Kind::Layered: {
        auto *image = static_cast<TLayeredImage *>(w);
        image->Tag = s.tag;
        if (image->HelpKeyword != s.help)
            image->HelpKeyword = s.help;
        if (image->Bitmap.cacheKey() != s.picture.cacheKey())
            image->Bitmap = s.picture;
        if (!sameLayers(*image, s.layers)) {
            // Layers are not patched one by one: a single difference replaces them all, in the
            // recorded order that sameLayers compares by index. BeginUpdate and EndUpdate enclose
            // the whole exchange.
            image->BeginUpdate();
            image->ClearLayers();
            for (const TLayer &layer : s.layers)
                image->AddLayer(layer);
            image->EndUpdate();
        }
        break;
    }
    case Kind::Picture: {
        auto *control = static_cast<TImageControl *>(w);
        control->Tag = s.tag;
        if (control->HelpKeyword != s.help)
            control->HelpKeyword = s.help;
        // The key shows whether the control still holds the recorded image, without comparing
        // pixels. A picture that was replaced goes back through SetPicture.
        if (control->Picture.cacheKey() != s.picture.cacheKey())
            control->SetPicture(s.picture);
        break;
    }
    case Kind::Plain:
        break;
    }
    if (w->isWindow() && w->windowTitle() != s.title)
        w->setWindowTitle(s.title);
    // isEnabled is also false when a parent is disabled. Parents are put back before their
    // children, so what is compared here is no longer distorted by a parent that an input
    // disabled.
    if (!w->isWindow() && w->isEnabled() != s.enabled)
        w->setEnabled(s.enabled);
    // Qt's own parts of a control (scroll bars, viewports) follow their owner.
    if (s.internal)
        return;
    // Limits first: a fixed width set by an input would clamp the geometry.
    if (w->minimumSize() != s.minimum)
        w->setMinimumSize(s.minimum);
    if (w->maximumSize() != s.maximum)
        w->setMaximumSize(s.maximum);
    if (w->geometry() != s.geometry)
        w->setGeometry(s.geometry);
    // Visibility comes last, so a control that reappears already has its recorded limits and
    // place.
    if (w->isHidden() != s.hidden)
        w->setHidden(s.hidden);
}

// Files of the data folder by path relative to it.
std::map<QString, QByteArray> folderFiles(const QString &folder) {
    // The map is sorted by path, so describeFolder lists files in the same order however the file
    // system returns them.
    std::map<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile f(path);
        // Cutting by the folder's length gives a relative path only if the folder ends with a
        // slash. The marker keeps a file that cannot be opened distinct from an empty one.
        files[path.mid(folder.size())] = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
    }
    return files;
}

// Lists files and folders as relative paths, a folder before its contents. putBackFolder goes
// through the list backwards for that reason, and empty folders show up here although folderFiles
// does not report them.
QStringList folderEntries(const QString &folder) {
    QStringList out;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        out.append(it.next().mid(folder.size()));
    return out;
}

// The instance with the record of its prepared state.
struct Kit {
    // Declared before the lobby, which is built on this instance: members are destroyed in reverse
    // order, so the lobby goes first.
    std::unique_ptr<TInstance> app;
    std::unique_ptr<TLobbyGames> lobby;
    // Holds only the TTableState part of the main window; fields declared by TForm1 itself need
    // FormFields.
    TTableState table;
    FormFields fields;
    QList<ControlState> controls;
    QList<ActionState> actions;
    QList<TimerState> timers;
    std::map<QString, QByteArray> files;
    // The modification times at recording let putBackFolder pass over an untouched file without
    // reading it.
    std::map<QString, QDateTime> stamps;
    QStringList entries;
    qsizetype controlCount = 0;
};

// Null until theKit runs and again after renewInstance. settle tests it because it can be called
// before an instance exists.
Kit *kit = nullptr;

// Brings the main window to the state that gets recorded: no open questions, no received data, no
// transfer under way, then a newly initialised table with two cards. It runs once for each
// instance; later inputs get this state from putBackAll.
void prepare(TForm1 &f) {
    f.ClearPeerQuestions();
    f.SocketCommunications.clear();
    f.SaveGameList.clear();
    // The byte count belongs to the list just cleared and has to return to zero with it.
    f.SaveGameListBytes = 0;
    f.LoadingSavedGame = false;
    f.ReceivingLoadedGame = false;
    f.ReceivingCurrentGame = false;
    f.AwaitingLoadAnswer = false;
    f.reChat->clear();
    f.PlayerNumber = 0;
    f.InitializeAll();
    // One own card on the table (zone 1) and one of the peer's, which this
    // side keeps in zone 7, for the card commands to find.
    TPlayer &own = f.Player[0];
    // The cards are created on these two zone images, so both must exist; otherwise the table
    // stays without them.
    if (own.Tabletop.Self[1] && own.Tabletop.Self[7]) {
        f.CreateCard(own.Tabletop.Self[1], 100, 120, "Bear", 100001, false, false, QString(), 0, own.Tabletop.Deck[1],
                     true, "M10", 0, QString(), "2/2", false, QString(), QString());
        f.CreateCard(own.Tabletop.Self[7], 200, 120, "Wolf", 200001, false, false, QString(), 1, own.Tabletop.Deck[7],
                     true, "M10", 1, QString(), "3/3", false, QString(), QString());
    }
    // Runs what the set-up has posted, so that it becomes part of the recorded state and not of
    // the first input.
    settle();
}

// Empties what the prompts have logged and also the answers still waiting. An answer that one
// input queued but did not use would otherwise reply to a question of the next.
void clearRecords(TScriptedPrompts &p) {
    p.Messages.clear();
    p.Errors.clear();
    p.Questions.clear();
    p.OpenedUrls.clear();
    p.InputAnswers.clear();
    p.FileAnswers.clear();
    p.FileStarts.clear();
    p.YesNoAnswers.clear();
}

// Takes the snapshot that putBackAll returns to. It appends to the lists, so it may run only once
// for a Kit, after everything the start-up posted has settled.
void record(Kit &k) {
    TInstance &app = *k.app;
    TForm1 &f = *app.Form1;
    // Copies just the base part of the form; its widgets are recorded below.
    k.table = f;
    k.fields = FormFields::Of(f);
    const QList<QWidget *> controls = controlsOf(app);
    k.controlCount = controls.size();
    for (QWidget *w : controls)
        k.controls.append(stateOf(w));
    for (QWidget *window : app.Windows()) {
        for (QAction *a : window->findChildren<QAction *>())
            k.actions.append({a, a->text(), a->isChecked(), a->isVisible(), a->isEnabled()});
        for (QTimer *t : window->findChildren<QTimer *>())
            k.timers.append({t, t->isActive(), t->interval()});
    }
    // Read after the instance has started, so files it created by then belong to the recorded
    // state.
    k.files = folderFiles(app.DataFolder);
    for (const auto &[name, content] : k.files)
        k.stamps[name] = QFileInfo(app.DataFolder + name).lastModified();
    k.entries = folderEntries(app.DataFolder);
}

// Restores the data folder in two passes: what was added is removed, then each recorded file is
// checked by the cheapest test that can settle it, from size and time through content to
// rewriting. Most of the work is thereby avoided for files an input did not touch.
void putBackFolder(const Kit &k) {
    const QString folder = k.app->DataFolder;
    const QStringList now = folderEntries(folder);
    // The order of the entries counts here, but a mere reordering does no harm: each entry is
    // looked up before anything is removed.
    if (now != k.entries) {
        // Deepest first, so a folder is empty when its turn comes.
        for (qsizetype i = now.size() - 1; i >= 0; --i)
            if (!k.entries.contains(now[i])) {
                const QString path = folder + now[i];
                // A link to a folder is removed as a link; going into it would delete the files it
                // points to.
                if (QFileInfo(path).isDir() && !QFileInfo(path).isSymLink())
                    QDir(path).removeRecursively();
                else
                    QFile::remove(path);
            }
    }
    for (const auto &[name, content] : k.files) {
        const QString path = folder + name;
        const QFileInfo info(path);
        // Untouched since it was recorded: nothing to read.
        if (info.exists() && info.size() == content.size() && info.lastModified() == k.stamps.at(name))
            continue;
        QFile f(path);
        // A deleted file has size 0 and cannot be opened for reading, so it fails this test and
        // the next and is written anew.
        if (f.size() == content.size() && f.open(QIODevice::ReadOnly) && f.readAll() == content)
            continue;
        f.close();
        // The game log is open for appending: cutting it back keeps its handle.
        if (f.size() > content.size() && f.open(QIODevice::ReadOnly) && f.read(content.size()) == content) {
            f.close();
            // With 200 bytes recorded and 260 found, of which the first 200 match, the file is cut
            // back to 200.
            QFile::resize(path, content.size());
            continue;
        }
        f.close();
        // Removing the file first means that a link left in its place is replaced, not written
        // through.
        QFile::remove(path);
        QFile out(path);
        if (out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            out.write(content);
    }
}

// Undoes what an input changed. The order matters: putting controls and actions back can emit
// their change signals, and the connected handlers then find the recorded table. Timers, files and
// prompt records follow, so that whatever those handlers start, write or report is undone as well.
void putBackAll(Kit &k) {
    TInstance &app = *k.app;
    TForm1 &f = *app.Form1;
    f.ClearPeerQuestions();
    // Assigning through the base reference replaces the table records only and leaves the form and
    // its widgets in place.
    static_cast<TTableState &>(f) = k.table;
    k.fields.PutBack(f);
    // Waiting echo lines are no control's text; the pane's own text follows.
    app.Form8->ClearEcho();
    for (const ControlState &s : std::as_const(k.controls))
        putBack(s);
    for (const ActionState &a : std::as_const(k.actions)) {
        // The action may have been deleted since it was recorded.
        if (!a.action)
            continue;
        if (a.action->text() != a.text)
            a.action->setText(a.text);
        if (a.action->isChecked() != a.checked)
            a.action->setChecked(a.checked);
        if (a.action->isVisible() != a.visible)
            a.action->setVisible(a.visible);
        if (a.action->isEnabled() != a.enabled)
            a.action->setEnabled(a.enabled);
    }
    for (const TimerState &t : std::as_const(k.timers)) {
        if (!t.timer)
            continue;
        // The interval is set before the timer is started, because start without an argument uses
        // the interval in force.
        if (t.timer->interval() != t.interval)
            t.timer->setInterval(t.interval);
        if (t.timer->isActive() != t.active) {
            if (t.active)
                t.timer->start();
            else
                t.timer->stop();
        }
    }
    putBackFolder(k);
    // Comes last, so that messages raised while putting things back do not show up in the next
    // input's description.
    clearRecords(prompts());
}

// Returns the one Kit and builds it on first use: application object, clean folder, instance,
// waiting out the start-up, preparation, snapshot. A later call returns at once without putting
// anything back; that is the task of freshTable.
Kit &theKit() {
    if (kit)
        return *kit;
    ensureApp();
    const QString folder = tableFolder();
    // An earlier instance in this process may have left files here.
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    QFile ini(folder + "Tessarolde.ini");
    // Written before the instance is made, so the settings are in the folder from its start.
    if (ini.open(QIODevice::WriteOnly))
        ini.write("[Settings]\nName=Red\n");
    ini.close();
    // Assigned before the instance is complete because startingUp and settle reach it through this
    // pointer.
    kit = new Kit;
    kit->app = std::make_unique<TInstance>(folder, &prompts());
    // A fade or a turn would cost each input half a second of waiting.
    kit->app->AnimateCards = false;
    // The start-up timers (the first repaint) run out before the state is
    // recorded, so that none fires in the middle of a later input.
    QElapsedTimer waited;
    waited.start();
    const auto startingUp = [] {
        // Only single-shot timers count. A repeating timer stays active after it fires, and
        // waiting for it would use up the whole limit.
        for (QWidget *window : kit->app->Windows())
            for (QTimer *t : window->findChildren<QTimer *>())
                if (t->isActive() && t->isSingleShot())
                    return true;
        return false;
    };
    // The 60 seconds are an upper bound for a single-shot timer that keeps being started again;
    // each pass handles events for at most 50 ms.
    while (startingUp() && waited.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    prepare(*kit->app->Form1);
    // Hidden windows lay themselves out when their layout is first asked;
    // done now, it is part of the recorded state rather than of an input.
    for (QWidget *window : kit->app->Windows())
        if (QLayout *layout = window->layout())
            layout->activate();
    settle();
    // What was reported during start-up does not belong to the first input.
    clearRecords(prompts());
    record(*kit);
    return *kit;
}

QString text(bool b) {
    return b ? QStringLiteral("1") : QStringLiteral("0");
}

// Joins the fields in a fixed order into one line. Separators inside a field are not escaped, so
// the line serves for comparing two states and not for reading a card back. A card field missing
// from this list can differ without the description showing it.
QString describeCard(const TCard &c) {
    return QStringList{QString::number(c.X),
                       QString::number(c.Y),
                       QString::number(c.UniqueID),
                       text(c.Turned),
                       text(c.Attacking),
                       text(c.Untaps),
                       QString::number(c.PictureIndex),
                       text(c.Visible),
                       text(c.Flipped),
                       QString::number(c.Location),
                       QString::number(c.Owner),
                       c.Name,
                       c.Text,
                       c.Cost,
                       c.Kind,
                       c.Color,
                       c.Points,
                       c.Counters,
                       c.CardSet,
                       text(c.DefPic),
                       text(c.Active),
                       QString::number(c.Controller),
                       text(c.Locked),
                       c.Transform,
                       c.Note,
                       text(c.Selected)}
        .join('|');
}

// Names an image by its size and a hash of its pixels, so that separate images with the same
// content read the same, which cache keys would not do.
QString imageKey(const QImage &image) {
    if (image.isNull())
        return QStringLiteral("null");
    // One common format makes the stored format irrelevant. At four bytes a pixel the rows need no
    // padding, so no stray bytes enter the hash: an image of 80 by 111 hashes 35520 bytes.
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    return QStringLiteral("%1x%2:%3")
        .arg(argb.width())
        .arg(argb.height())
        .arg(qHash(QByteArrayView(reinterpret_cast<const char *>(argb.constBits()), argb.sizeInBytes())));
}

// Writes the table state as lines in a fixed order: players with their zones and cards, then the
// loose numbers, flags, names and lists. The values are told apart by position, so two
// descriptions compare only if both were made with the same order.
void describeTable(const TForm1 &f, QStringList &out) {
    for (qsizetype p = 0; p < f.Player.size(); ++p) {
        const TPlayer &player = f.Player[p];
        out << QStringLiteral("player %1: %2 n%3 life %4 poison %5 code %6 turn %7")
                   .arg(p)
                   .arg(player.Name)
                   .arg(player.Number)
                   .arg(player.Life)
                   .arg(player.Poison)
                   .arg(player.SecurityCode)
                   .arg(player.Turn);
        for (qsizetype z = 0; z < player.Tabletop.Deck.size(); ++z) {
            const TDeck &d = player.Tabletop.Deck[z];
            // A zone without an image gives null here and is shown as "-".
            const TLayeredImage *image = player.Tabletop.Self.value(z);
            out << QStringLiteral("zone %1/%2: %3 %4 %5 %6 owner %7 shuffled %8 locked %9 image %10")
                       .arg(p)
                       .arg(z)
                       .arg(d.View, QString::number(d.Tag), d.Name, d.Group)
                       .arg(d.Owner)
                       .arg(d.Shuffled)
                       .arg(d.Locked)
                       .arg(image ? image->objectName() : QStringLiteral("-"));
            for (const TCard &c : d.Self)
                out << "  card " + describeCard(c);
        }
    }
    out << "numbers " + QStringList{QString::number(f.PlayerNumber),
                                    QString::number(f.OpponentNumber),
                                    QString::number(f.PlayerLimit),
                                    QString::number(f.Turn),
                                    QString::number(f.BuildNumber),
                                    QString::number(int(f.Phase)),
                                    QString::number(f.GlossLevel),
                                    QString::number(f.LastDrawnUID),
                                    QString::number(f.PacketCount),
                                    QString::number(f.CurrentPacketNumber),
                                    QString::number(f.PreviousPacketNumber),
                                    QString::number(f.SecurityCode),
                                    QString::number(f.MoveLocationTag),
                                    QString::number(f.IndexOfMovedCard),
                                    QString::number(f.MovedUID),
                                    QString::number(f.DownUID),
                                    QString::number(f.ArrowUID)}
                            .join(' ');
    out << "flags " + QStringList{text(f.ProcessingEffect),
                                  text(f.ProcessingMove),
                                  text(f.ProcessingDrag),
                                  text(f.ProcessingSpawn),
                                  text(f.ProcessingCreate),
                                  text(f.PerformingDoubleClick),
                                  text(f.PerformingArrow),
                                  text(f.DoneOnce),
                                  text(f.Hit),
                                  text(f.ProcessingRect),
                                  text(f.MultiTabletopDragInProcess),
                                  text(f.SingleTabletopDragInProcess),
                                  text(f.Passed),
                                  text(f.ViewingLoadedGame),
                                  text(f.SoundEnabled),
                                  text(f.ServerBasedGame),
                                  text(f.DirectConnect),
                                  text(f.LoadingSavedGame),
                                  text(f.AwaitingLoadAnswer),
                                  text(f.ReceivingLoadedGame),
                                  text(f.ReceivingCurrentGame),
                                  text(f.Splitting),
                                  text(f.ArrowIsPopup)}
                          .join(' ');
    out << "players " + f.PlayerList.join('|');
    out << "morphs " + f.MorphList.join('|');
    QStringList reported = f.ReportedCardFiles.values();
    // Sorted so that the line does not depend on the order in which the container hands out its
    // values.
    reported.sort();
    out << "card-file faults " + reported.join('|');
    out << "names " + QStringList{f.MyName,      f.CurrentPhase, f.LastCard,  f.LoadedFileName,          f.GameName,
                                  f.TabletopSet, f.IconSet,      f.ButtonSet, f.CustomPicturesDirectory, f.LastCardSet,
                                  f.LastCardName}
                          .join('|');
    // Hex keeps line breaks and other raw bytes of the received data from disturbing the line
    // structure.
    out << "buffer " + QString::fromLatin1(f.SocketCommunications.bytes().toHex());
    out << "command " + QString::fromLatin1(f.CurrentCommand.toHex());
    out << "saved lines " + f.SaveGameList.join('|') + " " + QString::number(f.SaveGameListBytes);
    for (const TCard &c : f.MultiSelectList)
        out << "selected " + describeCard(c);
    out << "down " + describeCard(f.DownCard);
    out << "popup " + describeCard(f.PopupCard);
    out << "arrow " + describeCard(f.ArrowFromCard) + " " + describeCard(f.ArrowToCard);
    out << QStringLiteral("points %1,%2 %3,%4 %5,%6 %7,%8 %9,%10")
               .arg(f.LayerX)
               .arg(f.LayerY)
               .arg(f.MouseX)
               .arg(f.MouseY)
               .arg(f.AntiX)
               .arg(f.AntiY)
               .arg(f.ArrowPoint.x())
               .arg(f.ArrowPoint.y())
               .arg(f.SplitX)
               .arg(f.SplitY);
    // The random source is seeded from the clock, so it is not described;
    // the put-back restores it with the rest of the table state.
    out << "pictures " + f.CardNames.join('|');
    // Images appear as size and hash, so a changed pixel shows without being spelled out.
    out << "masks " + QStringList{imageKey(f.BAShadow), imageKey(f.BANormal), imageKey(f.imgFlipped),
                                  imageKey(f.imgSmallCard), imageKey(f.FlatBitmap)}
                          .join(' ');
    out << "phases " + QStringList{f.PhaseAnnounce.join(','), f.PhaseShape.join(','),  f.PhaseTurn.join(','),
                                   f.PhaseDraw.join(','),     f.PhaseRotate.join(','), f.PhaseCombat.join(',')}
                           .join(' ');
}

// Builds a path from the outermost parent down to the control, each step with class, object name
// and position among its siblings. The position separates controls without a name: a nameless
// QLabel that is its parent's third child ends in "QLabel:#2". Children that are not widgets are
// counted too.
QString controlName(const QWidget *w) {
    QStringList path;
    for (const QObject *o = w; o; o = o->parent()) {
        const QObject *parent = o->parent();
        const int index = parent ? int(parent->children().indexOf(const_cast<QObject *>(o))) : 0;
        path.prepend(QStringLiteral("%1:%2#%3").arg(o->metaObject()->className(), o->objectName()).arg(index));
    }
    return path.join('/');
}

void describeControls(TInstance &app, QStringList &out) {
    // The controls are collected afresh instead of taken from the record, so one that an input
    // created is described as well.
    for (QWidget *w : controlsOf(app)) {
        const ControlState s = stateOf(w);
        QString line = controlName(w) + QStringLiteral(" enabled %1").arg(s.enabled);
        // The same parts are left out here that putBack does not restore for Qt's internal
        // widgets; they would otherwise show as differences between equal states.
        if (!s.internal)
            line += QStringLiteral(" hidden %1 at %2,%3 %4x%5 limits %6x%7 %8x%9")
                        .arg(s.hidden)
                        .arg(s.geometry.x())
                        .arg(s.geometry.y())
                        .arg(s.geometry.width())
                        .arg(s.geometry.height())
                        .arg(s.minimum.width())
                        .arg(s.minimum.height())
                        .arg(s.maximum.width())
                        .arg(s.maximum.height());
        if (!s.title.isEmpty())
            line += " title " + s.title;
        // Empty fields are left out to keep the lines short; a checked button without text still
        // gets its line part.
        if (!s.text.isEmpty() || s.checked)
            line += " text " + s.text + " checked " + text(s.checked);
        if (!s.items.isEmpty() || s.current >= 0)
            line += " items " + s.items.join('|') + " current " + QString::number(s.current);
        if (!s.html.isEmpty())
            line += " pane " + s.html;
        if (qobject_cast<TLayeredImage *>(w) || qobject_cast<TImageControl *>(w))
            line += QStringLiteral(" tag %1 help %2 picture %3").arg(s.tag).arg(s.help, imageKey(s.picture));
        out << line;
        // Layers follow in index order below their control, which makes a changed stacking
        // visible.
        for (qsizetype i = 0; i < s.layers.size(); ++i) {
            const TLayer &l = s.layers[i];
            out << QStringLiteral("  layer %1: %2 at %3,%4 angle %5 scale %6 %7 %8 alpha %9 options %10 visible %11")
                       .arg(i)
                       .arg(imageKey(l.Bitmap))
                       .arg(l.Position.x())
                       .arg(l.Position.y())
                       .arg(l.Angle)
                       .arg(l.Scale)
                       .arg(l.Scaled)
                       .arg(l.AlphaHit)
                       .arg(l.MasterAlpha)
                       .arg(l.LayerOptions)
                       .arg(l.Visible);
        }
    }
    for (QWidget *window : app.Windows()) {
        for (QAction *a : window->findChildren<QAction *>())
            out << QStringLiteral("action %1 %2 checked %3 visible %4 enabled %5")
                       .arg(a->objectName(), a->text())
                       .arg(a->isChecked())
                       .arg(a->isVisible())
                       .arg(a->isEnabled());
        for (QTimer *t : window->findChildren<QTimer *>())
            out << QStringLiteral("timer %1 active %2 every %3")
                       .arg(t->objectName())
                       .arg(t->isActive())
                       .arg(t->interval());
    }
}

// Describes each file by its content and then lists the entries, so that empty folders show too.
// Contents are written in hex, which keeps a file with line breaks on one line.
void describeFolder(const QString &folder, const TPassphrases &keys, QStringList &out) {
    for (const auto &[name, content] : folderFiles(folder)) {
        QByteArray shown = content;
        // A saved game is enciphered under a random salt: its lines are what counts.
        QList<QByteArray> lines;
        TSavedGame game;
        QString error;
        // Only names with these endings are tried as saved games. If reading fails, the raw bytes
        // are shown; the prefix "lines " marks a file that could be read.
        if ((name.endsWith(".sav") || name.endsWith(".bak")) &&
            ReadSavedGameFile(folder + name, keys.SaveStreamPassphrase, keys.SaveLinePassphrase, lines, game, error))
            shown = "lines " + lines.join('\n');
        // A new log starts with blank lines and the date and time.
        if (name == "gamelog.txt") {
            QList<QByteArray> lines = content.split('\n');
            // The first seven lines are dropped; a shorter log gives an empty text.
            shown = lines.mid(7).join('\n');
        }
        out << QStringLiteral("file %1: %2").arg(name, QString::fromLatin1(shown.toHex()));
    }
    for (const QString &entry : folderEntries(folder))
        out << "entry " + entry;
}

} // namespace

// Created on first use and not deleted, since the instance is given its address. The same object
// also serves the instances made after renewInstance.
TScriptedPrompts &prompts() {
    static TScriptedPrompts *p = new TScriptedPrompts();
    return *p;
}

// Finishes the work an input has left behind: posted events, then questions, then deferred
// deletes, then the autosave. The question loop stops after 16 rounds, so a handler that asks
// again each time cannot hold it for ever. Without a complete instance only events and deletes are
// handled.
void settle() {
    // Work posted by the handlers (timers due, deferred deletes) runs now,
    // inside the input that posted it.
    QCoreApplication::processEvents();
    // A question the input asked is shown and answered, and the next one
    // after it (each is posted once the one before is answered).
    if (kit && kit->app)
        for (int i = 0; i < 16 && kit->app->Form1->PeerQuestionsPending(); ++i)
            QCoreApplication::processEvents();
    // processEvents leaves deferred deletes waiting when no event loop is running, so they are
    // sent explicitly.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // An autosave the input asked for is written inside it, not during the next.
    if (kit && kit->app)
        kit->app->Form1->SettleAutosave();
}

// Gives the caller the instance in its recorded state; meant to be called ahead of each input.
TInstance &freshTable() {
    // Has to be read before theKit, which sets the pointer. A Kit made just now is still in the
    // recorded state and needs no putting back.
    const bool made = kit != nullptr;
    Kit &k = theKit();
    // The lobby is dropped before the table is put back, so it does not carry its state into the
    // next input.
    k.lobby.reset();
    if (made)
        putBackAll(k);
    return *k.app;
}

// Creates the lobby on first request, so inputs that do not use it do not pay for it. The
// reference holds until the next freshTable or renewInstance.
TLobbyGames &lobby() {
    Kit &k = theKit();
    if (!k.lobby)
        k.lobby = std::make_unique<TLobbyGames>(*k.app);
    return *k.lobby;
}

// Puts the whole visible state into text lines: table, echo, controls, data folder and prompt
// records. Values that vary between equal runs, such as the measured lag, random player names and
// the scratch path, are replaced by fixed marks at the end, so that two lists can be compared
// directly.
QStringList describeInstance() {
    QStringList out;
    Kit &k = theKit();
    TInstance &app = *k.app;
    describeTable(*app.Form1, out);
    out << "echo " + app.Form8->EchoedText();
    describeControls(app, out);
    describeFolder(app.DataFolder, app.Form1->Passphrases, out);
    const TScriptedPrompts &p = prompts();
    out << "messages " + p.Messages.join('|');
    out << "errors " + p.Errors.join('|');
    out << "questions " + p.Questions.join('|');
    out << "urls " + p.OpenedUrls.join('|');
    out << "file dialogs " + p.FileStarts.join('|');
    // The lag a "Pong" reports is read off the clock.
    out.replaceInStrings(QRegularExpression(QStringLiteral("There (is|are) currently [^.]+ of lag")),
                         QStringLiteral("There is currently # of lag"));
    // A player without a name gets a random one.
    out.replaceInStrings(QRegularExpression(QStringLiteral("Unnamed[0-9]+")), QStringLiteral("Unnamed#"));
    out.replaceInStrings(app.DataFolder, QStringLiteral("<data>/"));
    // Messages may show the path with the system's own separators, so that spelling is replaced
    // too.
    out.replaceInStrings(QDir::toNativeSeparators(app.DataFolder), QStringLiteral("<data>/"));
    return out;
}

// Discards the instance; the next theKit builds a new one. The lobby goes before the instance it
// was built on.
void renewInstance() {
    if (!kit)
        return;
    kit->lobby.reset();
    kit->app.reset();
    // The Kit still exists but its app is null, so settle only runs the remaining events and
    // deletes and does not touch the destroyed form.
    settle();
    delete kit;
    kit = nullptr;
    clearRecords(prompts());
}

} // namespace fuzz
