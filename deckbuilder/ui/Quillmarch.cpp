/*
 * Sets up the user's files, then the main window, then the indexing window as its child, and
 * connects the two windows.
 */
#include "Quillmarch.h"

#include "DeckBuilderWindow.h"
#include "Indexing.h"
#include "platform/ui/Prompts.h"
#include "settings/UserFiles.h"

namespace quillmarch {

TQuillmarch::TQuillmarch(const QString &dataFolder, TPrompts *prompts) : TQuillmarch(PlacesIn(dataFolder), prompts) {}

TQuillmarch::TQuillmarch(const TDataPlaces &places, TPrompts *prompts) {
    PrepareUserFiles(places);
    if (!prompts) {
        ownPrompts_ = std::make_unique<TPrompts>();
        prompts = ownPrompts_.get();
    }
    form1_ = std::make_unique<TForm1>(places, prompts);
    indexing_ = std::make_unique<TfmIndexing>(form1_.get());
    form1_->SetIndexingWindow(indexing_.get());
}

// The child goes first: deleting form1_ would delete it too, while indexing_ still owned it.
TQuillmarch::~TQuillmarch() {
    form1_->SetIndexingWindow(nullptr);
    indexing_.reset();
    form1_.reset();
}

void TQuillmarch::Show() {
    form1_->show();
}

} // namespace quillmarch
