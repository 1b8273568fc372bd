#pragma once
// One running copy of the game-table program: its data folder, its prompts
// and its eighteen windows. Tests create two side by side in one process.
// The windows are named here only; app/ui/Instance.cpp builds them, so that
// core/ needs none of the other folders' headers. The main window, the New
// Game dialog, the zone windows (whose images hold zones of the table) and the
// lobby (the dialog and the lobby wire themselves into the main window) are
// built with the instance; the other windows when first reached.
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
class TInstance;

// A window of the instance that is built when first reached: it reads like
// the pointer it stands for (App.Form2->show()).
template <typename T> class TWindow {
public:
    explicit TWindow(TInstance &app) : app_(app) {}
    TWindow(const TWindow &) = delete;
    TWindow &operator=(const TWindow &) = delete;

    T *get() const;
    T *operator->() const { return get(); }
    operator T *() const { return get(); }
    // The window when it has been built, else null; builds nothing.
    T *IfBuilt() const { return window_; }

private:
    friend class TInstance;
    TInstance &app_;
    mutable T *window_ = nullptr;
};

class TInstance {
    // Declared first: Prompts may refer to it, and members are built in this order.
    std::unique_ptr<TPrompts> ownPrompts_;

public:
    enum class TStart {
        AllWindows,
        // The program's start: the New Game dialog and the lobby are built
        // right after the main window's first frame, then the lobby opens.
        TableFirst
    };

    // dataFolder: "the folder of the running executable", holding the data and
    // the user's files alike (default: the running program's places).
    // prompts: null for real dialogs.
    explicit TInstance(const QString &dataFolder = QString(), TPrompts *prompts = nullptr,
                       TStart start = TStart::AllWindows);
    // The bundled data and the user's files in places of their own.
    explicit TInstance(const TDataPlaces &places, TPrompts *prompts = nullptr, TStart start = TStart::AllWindows);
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
    TWindow<TForm2> Form2{*this};
    TWindow<TForm4> Form4{*this};
    TWindow<TForm6> Form6{*this};
    TWindow<TForm8> Form8{*this};
    TWindow<TForm10> Form10{*this};
    TformGrave *formGrave = nullptr;
    TformExile *formExile = nullptr;
    TformSideboard *formSideboard = nullptr;
    TformLibrary *formLibrary = nullptr;
    TformoHand *formoHand = nullptr;
    TformoLibrary *formoLibrary = nullptr;
    TformoGrave *formoGrave = nullptr;
    TformoExile *formoExile = nullptr;
    TformoSideboard *formoSideboard = nullptr;
    TWindow<TMacroForm> MacroForm{*this};
    TWindow<TxmppChatForm> xmppChatForm{*this};
    TWindow<TxmppRawForm> xmppRawForm{*this};

    // Every window, in creation order; builds those not built yet.
    QList<QWidget *> Windows() const;
    // Builds the New Game dialog and the lobby if they are not built yet.
    void BuildLobby();

private:
    template <typename T> friend class TWindow;
    template <typename T> T *Build() const;
    template <typename T> bool destroy(TWindow<T> &window);
};

template <typename T> T *TWindow<T>::get() const {
    if (!window_)
        window_ = app_.template Build<T>();
    return window_;
}
