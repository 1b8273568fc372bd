// Builds a program instance: every window of every subsystem, in creation order.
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
#include "decks/UserFiles.h"
#include "decks/ui/Macros.h"
#include "decks/ui/NewGameDialog.h"
#include "lobby/ui/ircChat.h"
#include "lobby/ui/ircRaw.h"
#include "platform/DataFolder.h"
#include "platform/ui/Prompts.h"

template <typename T> T *TInstance::create() {
    T *window = new T(*this);
    windows_.append(window);
    return window;
}

TInstance::TInstance(const QString &dataFolder, TPrompts *prompts)
    : TInstance(dataFolder.isEmpty() ? ProgramPlaces() : PlacesIn(dataFolder), prompts) {}

TInstance::TInstance(const TDataPlaces &places, TPrompts *prompts)
    : Places(places), DataFolder(places.Data),
      Prompts(prompts ? *prompts : *(ownPrompts_ = std::make_unique<TPrompts>())) {
    PrepareUserFiles(Places);
    Form1 = create<TForm1>();
    Form2 = create<TForm2>();
    Form4 = create<TForm4>();
    Form6 = create<TForm6>();
    Form8 = create<TForm8>();
    Form10 = create<TForm10>();
    formGrave = create<TformGrave>();
    formExile = create<TformExile>();
    formSideboard = create<TformSideboard>();
    formLibrary = create<TformLibrary>();
    formoHand = create<TformoHand>();
    formoLibrary = create<TformoLibrary>();
    formoGrave = create<TformoGrave>();
    formoExile = create<TformoExile>();
    formoSideboard = create<TformoSideboard>();
    MacroForm = create<TMacroForm>();
    xmppChatForm = create<TxmppChatForm>();
    xmppRawForm = create<TxmppRawForm>();
    Form1->SetUpPointerHandling();
    Form1->SetUpZoneViews();
    Form1->SetUpCardPopup();
}

TInstance::~TInstance() {
    Form1->FormDestroy();
    // The main window goes last: the others may still reach it while closing.
    for (int i = int(windows_.size()) - 1; i >= 0; --i)
        delete windows_[i];
}
