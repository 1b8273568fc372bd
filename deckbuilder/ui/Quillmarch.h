#pragma once
// One running deck builder: its data folder, its two windows and the prompts
// they use. Tests create it on a temporary folder.
#include "platform/DataFolder.h"

#include <QString>
#include <memory>

class TPrompts;

namespace quillmarch {

class TForm1;
class TfmIndexing;
class TQuillmarch {
public:
    // dataFolder holds the data and the user's files alike; places keeps them
    // apart. prompts: nullptr for the real dialogs.
    explicit TQuillmarch(const QString &dataFolder, TPrompts *prompts = nullptr);
    explicit TQuillmarch(const TDataPlaces &places, TPrompts *prompts = nullptr);
    ~TQuillmarch();

    // Shows the main window; the index is loaded or built once events run.
    void Show();

    TForm1 *Form1() const { return form1_.get(); }
    TfmIndexing *fmIndexing() const { return indexing_.get(); }

private:
    std::unique_ptr<TPrompts> ownPrompts_;
    std::unique_ptr<TForm1> form1_;
    std::unique_ptr<TfmIndexing> indexing_;
};

} // namespace quillmarch
