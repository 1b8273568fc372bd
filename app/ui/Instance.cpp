// Builds a program instance: the main window, the New Game dialog, the zone
// windows and the lobby at once (the dialog and the lobby at the program's
// start right after the main window's first frame), every other window when
// it is first reached.
#include "core/ui/Instance.h"

#include "actions/ui/DataStructuresView.h"
#include "actions/ui/DieRollDialog.h"
#include "actions/ui/TokenDialog.h"
#include "actions/ui/zones/ExileViewer.h"
#include "actions/ui/zones/GraveyardViewer.h"
#include "actions/ui/zones/LibraryViewer.h"
#include "actions/ui/zones/OpponentExileViewer.h"
#include "actions/ui/zones/OpponentGraveyardViewer.h"
#include "actions/ui/zones/OpponentHandViewer.h"
#include "actions/ui/zones/OpponentLibraryViewer.h"
#include "actions/ui/zones/OpponentSideboardViewer.h"
#include "actions/ui/zones/SideboardViewer.h"
#include "core/ui/CommunicationsWindow.h"
#include "core/ui/MainUnit.h"
#include "gamesetup/ui/NewGameDialog.h"
#include "lobby/ui/ircChat.h"
#include "lobby/ui/ircRaw.h"
#include "platform/DataFolder.h"
#include "platform/ui/Prompts.h"
#include "settings/UserFiles.h"
#include "settings/ui/Macros.h"

template <typename T> T *TInstance::Build() const {
    return new T(const_cast<TInstance &>(*this));
}

template <typename T> bool TInstance::destroy(TWindow<T> &window) {
    T *built = window.window_;
    window.window_ = nullptr;
    delete built;
    return built != nullptr;
}

TInstance::TInstance(const QString &dataFolder, TPrompts *prompts, TStart start)
    : TInstance(dataFolder.isEmpty() ? ProgramPlaces() : PlacesIn(dataFolder), prompts, start) {}

TInstance::TInstance(const TDataPlaces &places, TPrompts *prompts, TStart start)
    : Places(places), DataFolder(places.Data),
      Prompts(prompts ? *prompts : *(ownPrompts_ = std::make_unique<TPrompts>())) {
    PrepareUserFiles(Places);
    Form1 = Build<TForm1>();
    if (start == TStart::AllWindows)
        Form2.get();
    // The zone windows' images hold the zones of the table.
    formGrave = Build<TformGrave>();
    formExile = Build<TformExile>();
    formSideboard = Build<TformSideboard>();
    formLibrary = Build<TformLibrary>();
    formoHand = Build<TformoHand>();
    formoLibrary = Build<TformoLibrary>();
    formoGrave = Build<TformoGrave>();
    formoExile = Build<TformoExile>();
    formoSideboard = Build<TformoSideboard>();
    if (start == TStart::AllWindows)
        xmppChatForm.get();
    Form1->SetUpPointerHandling();
    Form1->SetUpZoneViews();
    Form1->SetUpCardPopup();
}

void TInstance::BuildLobby() {
    Form2.get();
    xmppChatForm.get();
}

QList<QWidget *> TInstance::Windows() const {
    return {Form1,      Form2,      Form4,          Form6,       Form8,        Form10,
            formGrave,  formExile,  formSideboard,  formLibrary, formoHand,    formoLibrary,
            formoGrave, formoExile, formoSideboard, MacroForm,   xmppChatForm, xmppRawForm};
}

TInstance::~TInstance() {
    Form1->FormDestroy();
    // The main window goes last: the others may still reach it while closing.
    // A window reached again while the others close is built anew and closed
    // in the next round.
    for (bool closed = true; closed;)
        closed = destroy(xmppRawForm) | destroy(xmppChatForm) | destroy(MacroForm);
    delete formoSideboard;
    delete formoExile;
    delete formoGrave;
    delete formoLibrary;
    delete formoHand;
    delete formLibrary;
    delete formSideboard;
    delete formExile;
    delete formGrave;
    for (bool closed = true; closed;)
        closed = destroy(Form10) | destroy(Form8) | destroy(Form6) | destroy(Form4) | destroy(Form2) |
                 destroy(xmppRawForm) | destroy(xmppChatForm) | destroy(MacroForm);
    delete Form1;
}

// The windows other folders reach through TWindow.
template TForm2 *TInstance::Build<TForm2>() const;
template TForm4 *TInstance::Build<TForm4>() const;
template TForm6 *TInstance::Build<TForm6>() const;
template TForm8 *TInstance::Build<TForm8>() const;
template TForm10 *TInstance::Build<TForm10>() const;
template TMacroForm *TInstance::Build<TMacroForm>() const;
template TxmppChatForm *TInstance::Build<TxmppChatForm>() const;
template TxmppRawForm *TInstance::Build<TxmppRawForm>() const;
