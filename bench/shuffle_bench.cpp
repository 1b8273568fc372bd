// Shuffling a 300-card library: the shuffle on one table with its 300
// "MoveCard|" commands, their frames, and the other table's replay of them.
#include "actions/ui/zones/LibraryViewer.h"
#include "actions/ui/zones/OpponentLibraryViewer.h"
#include "core/Protocol.h"
#include "core/ui/Instance.h"
#include "core/ui/MainUnit.h"
#include "platform/ui/LayeredImage.h"
#include "platform/ui/Prompts.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// Sets up two separate programs in one process, deals the same library to both, and times a
// shuffle on one together with its replay on the other. Each pass notes where the cards lay,
// shuffles, builds one MoveCard frame per card from its old and new place, and hands all the
// frames to the other program in a single call. The frames name cards by id, so both libraries
// must be dealt with the same ids. After the loop the two libraries are compared card by card.
struct Side {
    QTemporaryDir dir;
    TScriptedPrompts prompts;
    std::unique_ptr<TInstance> app;
    TForm1 *f = nullptr;

    explicit Side(qint32 seat) {
        app = std::make_unique<TInstance>(dir.path() + "/", &prompts);
        f = app->Form1;
        f->PlayerNumber = seat;
        f->InitializeAll();
        f->CustomPicturesDirectory = dir.path() + "/Pictures/";
        QDir().mkpath(f->CustomPicturesDirectory + "M10");
        // The file is left empty. The picture itself goes into CardList, and its name, the set
        // code followed by the card name, goes to the same position in CardNames.
        QFile(f->CustomPicturesDirectory + "M10/Bear.jpg").open(QIODevice::WriteOnly);
        QImage card(80, 111, QImage::Format_ARGB32);
        card.fill(Qt::darkGreen);
        f->CardList.append(card);
        f->CardNames.append("M10Bear");
    }
};

// The owner's library and the other table's view of it, card for card.
void deal(Side &owner, Side &other, TLayeredImage *mine, TLayeredImage *theirs) {
    mine->resize(2000, 369);
    theirs->resize(2000, 369);
    for (int i = 0; i < 300; ++i) {
        // Columns of eight cards, filled from right to left: card 0 lies at 1890, 40, card 8 at
        // 1840, 40 and card 299 at 40, 160. The images are resized first so that this grid fits.
        const int x = 40 + 50 * (37 - i / 8), y = 40 + 40 * (i % 8);
        owner.f->CreateCard(mine, x, y, "Bear", 100001 + i, false, false, "", 0, owner.f->Player[0].Tabletop.Deck[6],
                            true, "M10", 0, "", "", false, "", "");
        other.f->CreateCard(theirs, x, y, "Bear", 100001 + i, false, false, "", 0, other.f->Player[0].Tabletop.Deck[6],
                            true, "M10", 0, "", "", false, "", "");
    }
}

void ShuffleLibraryOf300WithReplay(benchmark::State &state) {
    Side owner(0), other(1);
    TLayeredImage *mine = owner.app->formLibrary->ttLibrary;
    TLayeredImage *theirs = other.app->formoLibrary->ttoLibrary;
    deal(owner, other, mine, theirs);
    TDeck &library = owner.f->Player[0].Tabletop.Deck[6];
    const QByteArray key = owner.f->Passphrases.PeerCommandPassphrase;
    qint32 packet = 0;
    for (auto _ : state) {
        // Old places are kept by id and not by index, because the shuffle may change the order of
        // the list.
        QHash<qint32, QPoint> before;
        for (const TCard &c : library.Self)
            before.insert(c.UniqueID, QPoint(c.X, c.Y));
        owner.f->VisualShuffle(library);
        // The frames the owner's link would carry: the commands it just sent.
        QByteArray wire;
        for (const TCard &c : library.Self) {
            const QPoint was = before.value(c.UniqueID);
            const QByteArray command = "MoveCard|0|6|" + QByteArray::number(c.UniqueID) + "|" +
                                       QByteArray::number(was.x()) + "|" + QByteArray::number(was.y()) + "|" +
                                       QByteArray::number(c.X) + "|" + QByteArray::number(c.Y) + "|";
            // The packet number runs on through all passes and never starts again: the first pass
            // uses 1 to 300, the second begins at 301.
            wire += CommandFrame(++packet, command, key);
        }
        other.f->TessaroldeCommand(wire);
    }
    const TDeck &replayed = other.f->Player[0].Tabletop.Deck[6];
    // The sizes are compared first, so the loop never indexes past the end of the replayed list.
    bool same = replayed.Self.size() == library.Self.size();
    for (int i = 0; same && i < library.Self.size(); ++i)
        same = replayed.Self[i].UniqueID == library.Self[i].UniqueID && replayed.Self[i].X == library.Self[i].X;
    if (!same)
        state.SkipWithError("the other table's library differs after the replay");
    state.SetLabel("300 cards, 300 commands sent, framed and replayed");
}
BENCHMARK(ShuffleLibraryOf300WithReplay)->Unit(benchmark::kMillisecond);

} // namespace
