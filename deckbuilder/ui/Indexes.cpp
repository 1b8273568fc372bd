// TForm1: loading or building the current game's index, and listing it.
#include "DatabaseList.h"
#include "DeckBuilderWindow.h"
#include "Indexing.h"
#include "deckbuilder/IndexStamp.h"
#include "platform/ui/Prompts.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QLabel>
#include <QProgressBar>
#include <QTableWidget>

namespace quillmarch {

namespace {
// The window is repainted and input handled this often during a build.
constexpr qint64 YieldIntervalMs = 15;
} // namespace

void TForm1::SetIndexingWindow(TfmIndexing *window) {
    if (fmIndexing)
        disconnect(fmIndexing, nullptr, this, nullptr);
    fmIndexing = window;
    if (!fmIndexing)
        return;
    connect(fmIndexing, &TfmIndexing::Cancelled, this, [this] {
        if (!indexing_)
            return;
        cancelIndexing_ = true;
        indexingCancelledByUser_ = true;
    });
}

void TForm1::InitIndexes() {
    // Choosing a game during a build cancels that build; the loop below then
    // starts over with the game chosen last, so two builds never overlap.
    if (indexing_) {
        restartIndexing_ = true;
        cancelIndexing_ = true;
        return;
    }
    indexing_ = true;
    do {
        restartIndexing_ = false;
        cancelIndexing_ = closing_;
        indexingCancelledByUser_ = false;
        initIndexesOnce();
    } while (restartIndexing_ && !closing_);
    indexing_ = false;
}

void TForm1::initIndexesOnce() {
    DisplayCard(1, "TessaroldeLogo", QString());
    // Nothing of the game shown before stays: the other slots' faces, its
    // selected card and that card's printings.
    displayLogoInVisibleSlots((Layout.Slot2Visible ? 1 : 0) | (Layout.Slot3Visible ? 2 : 0));
    {
        const QSignalBlocker block(SetsGrid);
        SetsGrid->clearContents();
    }
    DBSelection.clear();
    SetSelection.clear();
    resetFilterRows();
    const bool starTrek = IsStarTrek(GameName);
    listModel_->SetNames(nullptr);
    Columns = TIndexColumns();
    Columns.StarTrek = starTrek;

    const QString indexFolder = IndexFolder(Places.Cache, GameName);
    const QStringList databases = DatabaseFolders(Game());
    // Taken before the build: a card file added meanwhile makes the next
    // start build again.
    const QByteArray stamp = DatabaseStamp(databases);
    QString error;
    const TIndexLoad loaded = IndexOutOfDate(indexFolder, databases, stamp)
                                  ? TIndexLoad::Absent
                                  : LoadIndex(indexFolder, starTrek, Columns, &error);
    if (loaded == TIndexLoad::Failed) {
        report(error);
    } else if (loaded != TIndexLoad::Loaded) {
        if (fmIndexing)
            fmIndexing->ShowOver(this);
        lastYield_ = QDateTime::currentMSecsSinceEpoch();
        TIndexColumns built;
        TIndexResult result = BuildIndex(
            databases, starTrek, built, [this](qsizetype done, qsizetype total) { return buildProgress(done, total); });
        if (result.status == TIndexResult::Done) {
            Columns = std::move(built);
            result = WriteIndex(indexFolder, Columns, stamp);
        }
        if (fmIndexing)
            fmIndexing->hide();
        if (result.status == TIndexResult::Failed)
            report(result.error);
        // Nothing was written: the next start, or the game chosen again,
        // builds it.
        if (result.status == TIndexResult::Cancelled && indexingCancelledByUser_ && !restartIndexing_ && !closing_)
            report(QStringLiteral("Indexing the %1 cards was cancelled, so the card list is empty. Choose %1 in the "
                                  "Game menu, or start Quillmarch again, to index them.")
                       .arg(GameName));
    }
    bAllClick();
    roomForNames();
}

bool TForm1::buildProgress(qsizetype done, qsizetype total) {
    if (fmIndexing)
        fmIndexing->ShowProgress(done, total);
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    if (now - lastYield_ >= YieldIntervalMs || done == total) {
        lastYield_ = now;
        QCoreApplication::processEvents();
    }
    return !cancelIndexing_;
}

void TForm1::bAllClick() {
    listModel_->SetNames(&Columns.cName);
    lbDatabase->setText(QStringLiteral("Total: %1").arg(Columns.Count()));
}

QByteArray TForm1::TurnToField(const QString &field, qsizetype row) const {
    return quillmarch::TurnToField(Columns, GameName, field, row);
}

} // namespace quillmarch
