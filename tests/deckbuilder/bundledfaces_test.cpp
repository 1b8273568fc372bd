// Composed card faces on the bundled frame pictures: every text lands on the
// box the frame draws for it, and the splitter strip leaves the face whole.
#include "deckbuilder/CardFace.h"
#include "deckbuilder/CardFacePainter.h"
#include "deckbuilder/ui/CardSlot.h"
#include "deckbuilder/ui/Quillmarch.h"
#include "deckbuilder/ui/DeckBuilderWindow.h"
#include "platform/ui/Prompts.h"
#include "support/BundledData.h"
#include "support/TempFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <gtest/gtest.h>

using namespace quillmarch;

namespace {

TFaceRequest bundled(const QString &game, const QString &card, int width) {
    TFaceRequest r;
    r.Width = width;
    r.Height = 328 + (width - 233 ? int(std::nearbyint((width - 233) * 1.40888)) : 0);
    r.GameName = game;
    r.Card = card;
    r.GuiFolder = BundledBinFolder() + "Games/" + game + "/GUI/";
    r.DatabaseFolder = BundledBinFolder() + "Games/" + game + "/Database/";
    r.CustomPicturesDisabled = true;
    return r;
}

QImage paint(const TCardFace &face, const TFaceRequest &r) {
    TCardFacePainter painter;
    painter.ButtonText = Qt::black;
    QImage image;
    EXPECT_TRUE(painter.Paint(face, QSize(r.Width, r.Height), image));
    return image.convertToFormat(QImage::Format_RGB32);
}

// The pixels a text changes, as a rectangle of the face.
QRect ink(const QImage &with, const QImage &without) {
    QRect box;
    for (int y = 0; y < with.height(); ++y)
        for (int x = 0; x < with.width(); ++x)
            if (with.pixel(x, y) != without.pixel(x, y))
                box |= QRect(x, y, 1, 1);
    return box;
}

// The frame's colour under a rectangle, when that colour is one flat box;
// an invalid colour when the rectangle crosses box edges.
QColor flatUnder(const QImage &face, const QRect &r) {
    int lo[3] = {255, 255, 255}, hi[3] = {0, 0, 0};
    long sum[3] = {0, 0, 0};
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QRgb c = face.pixel(x, y);
            const int v[3] = {qRed(c), qGreen(c), qBlue(c)};
            for (int k = 0; k < 3; ++k) {
                lo[k] = qMin(lo[k], v[k]);
                hi[k] = qMax(hi[k], v[k]);
                sum[k] += v[k];
            }
        }
    for (int k = 0; k < 3; ++k)
        if (hi[k] - lo[k] > 18) // the gloss and the picture coding shade a box a little
            return {};
    const long n = long(r.width()) * r.height();
    return QColor(int(sum[0] / n), int(sum[1] / n), int(sum[2] / n));
}

bool near(const QColor &a, const QColor &b) {
    return qAbs(a.red() - b.red()) <= 12 && qAbs(a.green() - b.green()) <= 12 && qAbs(a.blue() - b.blue()) <= 12;
}

} // namespace

TEST(BundledFaces, TextsLandInTheFramesBoxes) {
    const struct {
        const char *game, *card;
    } cards[] = {{"Magic", "Briarback Boar"}, {"Magic", "Hearth // Chimney"}, {"Star Trek", "Captain Aldis Marr"}};
    for (const auto &c : cards)
        for (int width : {233, 300}) {
            SCOPED_TRACE(QString("%1 at %2").arg(c.card).arg(width).toStdString());
            const TFaceRequest r = bundled(c.game, c.card, width);
            const TCardFace face = ComposeFace(r);
            ASSERT_TRUE(face.Drawn);
            ASSERT_EQ(face.Layers[2].Name, "DefaultPicture");
            TCardFace bare = face;
            bare.Layers[2].Texts.clear();
            const QImage frame = paint(bare, r);
            const QRect picture = face.Layers[2].Rect;
            QColor bar, paper;
            for (const TFaceText &text : face.Layers[2].Texts) {
                SCOPED_TRACE(text.Text.toStdString());
                TCardFace one = bare;
                one.Layers[2].Texts = {text};
                const QRect drawn = ink(paint(one, r), frame);
                ASSERT_TRUE(drawn.isValid());
                ASSERT_TRUE(picture.contains(drawn));
                const QColor under = flatUnder(frame, drawn);
                ASSERT_TRUE(under.isValid()) << "crosses a box edge at " << drawn.x() << "," << drawn.y() << " "
                                             << drawn.width() << "x" << drawn.height();
                // The name, the cost and the type line share the bars' colour;
                // every other text lies on the light text box.
                const bool onBar = text.Text == c.card || text.PixelSize == 16 ||
                                   text.Anchor.y() == int(std::nearbyint(r.Height * 0.42));
                QColor &expected = onBar ? bar : paper;
                if (!expected.isValid())
                    expected = under;
                EXPECT_TRUE(near(under, expected))
                    << under.name().toStdString() << " " << expected.name().toStdString();
            }
            ASSERT_TRUE(bar.isValid() && paper.isValid());
            EXPECT_GT(paper.lightness(), 200);
            EXPECT_FALSE(near(bar, paper));
            // The picture window between the cost and the type line holds no text
            // and is neither box.
            const QColor window = frame.pixelColor(picture.x() + picture.width() / 3, int(r.Height * 0.3));
            EXPECT_FALSE(near(window, bar));
            EXPECT_FALSE(near(window, paper));
        }
}

TEST(BundledFaces, SplitterStripLeavesTheFaceWhole) {
    TempFolder t;
    QDir().mkpath(t.path() + "Games/Magic");
    for (const char *folder : {"GUI", "Database"}) {
        const QString from = BundledBinFolder() + "Games/Magic/" + folder + "/";
        QDir().mkpath(t.path() + "Games/Magic/" + folder);
        for (const QString &f : QDir(from).entryList(QDir::Files))
            QFile::copy(from + f, t.path() + "Games/Magic/" + folder + "/" + f);
    }
    TScriptedPrompts prompts;
    TQuillmarch program(t.path(), &prompts);
    TForm1 *form = program.Form1();
    program.Show();
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    form->DisplayCard(1, "Briarback Boar", "TS1");
    TCardSlot *slot = form->BGRAVirtualScreen;
    const QImage face = slot->Face().convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(face.isNull());
    const QImage shown = slot->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // The strip covers the slot's right edge; beside the grip in the face's
    // outer border (and the rounded corners) the slot shows the face unchanged.
    const int faceRight = face.width() - int(std::nearbyint(face.width() * 0.035));
    int changed = 0;
    for (int y = 12; y < face.height() - 12; ++y)
        for (int x = face.width() - 40; x < faceRight; ++x)
            changed += shown.pixel(x, y) != face.pixel(x, y);
    EXPECT_EQ(changed, 0);
    EXPECT_TRUE(form->vSplitter->geometry().intersects(QRect(face.width() - 40, 0, 40 - 8, face.height())));
}
