#pragma once
// One running copy of the game-table program: its data folder, its prompts
// and its eighteen windows. Tests create two side by side in one process.
// The windows are named here only; app/ui/Instance.cpp builds them, so that
// core/ needs none of the other folders' headers.
#include "platform/DataFolder.h"

#include <QList>
#include <QString>
#include <memory>

class QWidget;
class TPrompts;
class TForm1;
class TForm2;
class TForm4;
class TForm6;
class TForm8;
class TForm10;
class TformGrave;
class TformExile;
class TformSideboard;
class TformLibrary;
class TformoHand;
class TformoLibrary;
class TformoGrave;
class TformoExile;
class TformoSideboard;
class TMacroForm;
class TxmppChatForm;
class TxmppRawForm;

class TInstance {
    // Declared first: Prompts may refer to it, and members are built in this order.
    std::unique_ptr<TPrompts> ownPrompts_;

public:
    // dataFolder: "the folder of the running executable", holding the data and
    // the user's files alike (default: the running program's places).
    // prompts: null for real dialogs.
    explicit TInstance(const QString &dataFolder = QString(), TPrompts *prompts = nullptr);
    // The bundled data and the user's files in places of their own.
    explicit TInstance(const TDataPlaces &places, TPrompts *prompts = nullptr);
    ~TInstance();
    TInstance(const TInstance &) = delete;
    TInstance &operator=(const TInstance &) = delete;

    TDataPlaces Places;
    QString DataFolder; // Places.Data
    TPrompts &Prompts;
    // Fades and quarter turns of cards wait on the clock (up to half a second
    // each). With this off, as the fuzz harness sets it, each is one frame at
    // its end state.
    bool AnimateCards = true;

    TForm1 *Form1 = nullptr;
    TForm2 *Form2 = nullptr;
    TForm4 *Form4 = nullptr;
    TForm6 *Form6 = nullptr;
    TForm8 *Form8 = nullptr;
    TForm10 *Form10 = nullptr;
    TformGrave *formGrave = nullptr;
    TformExile *formExile = nullptr;
    TformSideboard *formSideboard = nullptr;
    TformLibrary *formLibrary = nullptr;
    TformoHand *formoHand = nullptr;
    TformoLibrary *formoLibrary = nullptr;
    TformoGrave *formoGrave = nullptr;
    TformoExile *formoExile = nullptr;
    TformoSideboard *formoSideboard = nullptr;
    TMacroForm *MacroForm = nullptr;
    TxmppChatForm *xmppChatForm = nullptr;
    TxmppRawForm *xmppRawForm = nullptr;

    // Every window, in creation order.
    const QList<QWidget *> &Windows() const { return windows_; }

private:
    template <typename T> T *create();

    QList<QWidget *> windows_;
};
