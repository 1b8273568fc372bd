// Lays out the bundled data folders beside the executables: copies the
// hand-written text files (card files, decks, phase-bar definitions,
// expansion lists) and draws every picture and synthesises every sound the
// programs read.
// Usage: tess_datagen <content folder> <output folder> [<depfile> <stamp>]
// The depfile names every content file and folder, so the build runs the
// generator again when one changes, is added or is removed.
#include "platform/ProgramIcon.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QTextStream>

#include <cmath>
#include <cstdio>
#include <functional>

namespace {

// main sets this before any writer runs. Relative paths are joined straight onto it, so without
// the final slash files would land beside the folder under a run-together name.
QString out; // output folder, ending in "/"
// A failed write sets this and the run goes on, so one run can report several bad files. main
// turns it into exit code 1.
bool failed = false;
// copyTree fills this and writeDepfile reads it, so the copy has to come first.
QStringList inputs; // content files and folders read

void save(const QImage &image, const QString &relative) {
    const QString path = out + relative;
    QDir().mkpath(QFileInfo(path).absolutePath());
    // JPEG has no alpha channel, so the image is turned into plain RGB before saving. Qt picks the
    // format from the file's suffix because none is named; 90 is the JPEG quality and -1 asks for
    // the default.
    const bool jpeg = path.endsWith(".jpg");
    const QImage toSave = jpeg ? image.convertToFormat(QImage::Format_RGB32) : image;
    if (!toSave.save(path, nullptr, jpeg ? 90 : -1)) {
        std::fprintf(stderr, "tess_datagen: cannot write %s\n", qPrintable(path));
        failed = true;
    }
}

QImage canvas(int w, int h, QColor fill = Qt::transparent) {
    // A new QImage holds undefined pixels, so the fill is needed even for a transparent picture.
    // Premultiplied alpha is the form QPainter draws fastest on.
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(fill);
    return image;
}

// A small deterministic noise source, so every build draws the same files.
struct Noise {
    quint32 state;
    explicit Noise(quint32 seed) : state(seed) {}
    double next() {
        // The state wraps at 32 bits, which this kind of generator relies on. The low 8 bits are
        // the least random and are dropped; dividing the other 24 by 2 to the 24th gives a number
        // from 0 up to but not including 1. Seed 0 first gives about 0.236.
        state = state * 1664525u + 1013904223u;
        return (state >> 8) / double(1 << 24);
    }
};

// ---------------------------------------------------------------- copying

void copyTree(const QString &from) {
    inputs.append(from);
    QDirIterator it(from, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        // Entries are noted before folders are skipped, so folders are in the list too. A folder's
        // own time changes when a file is added to or removed from it, which no remaining file
        // would show.
        inputs.append(file);
        if (it.fileInfo().isDir())
            continue;
        const QString target = out + QDir(from).relativeFilePath(file);
        QDir().mkpath(QFileInfo(target).absolutePath());
        // QFile::copy will not overwrite, so the copy from an earlier run has to go first. On a
        // first run there is nothing to remove, and that is no error.
        QFile::remove(target);
        if (!QFile::copy(file, target)) {
            std::fprintf(stderr, "tess_datagen: cannot copy %s\n", qPrintable(file));
            failed = true;
        }
    }
}

// Phase names of a game's phase-bar definition, in bar order.
QStringList phaseNames(const QString &definition) {
    QFile f(definition);
    QStringList names;
    // A game without a readable definition gives an empty list, so writeButtons draws nothing for
    // it and the run does not fail.
    if (!f.open(QIODevice::ReadOnly))
        return names;
    QTextStream in(&f);
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        const int eq = line.indexOf('=');
        // "Button3.Name=Draw" has its "=" at 12 and gives "Draw". A blank before the "=" makes the
        // key end in a space, so such a line is passed over; blanks after it are trimmed. Testing
        // for more than 0 drops lines with no "=" and lines that begin with one.
        if (eq > 0 && line.left(eq).endsWith(".Name") && line.startsWith("Button"))
            names.append(line.mid(eq + 1).trimmed());
    }
    return names;
}

// ---------------------------------------------------------------- card art

struct CardColour {
    const char *name;
    QColor colour;
};

// The names double as file names, both for the default art and for the deck builder's frames, so
// renaming one renames a picture in two folders of each game.
const CardColour kColours[] = {
    {"White", QColor(232, 226, 200)},    {"Blue", QColor(58, 106, 176)},       {"Black", QColor(58, 52, 64)},
    {"Red", QColor(184, 64, 44)},        {"Green", QColor(60, 138, 72)},       {"Gold", QColor(200, 160, 64)},
    {"Artifact", QColor(154, 154, 166)}, {"Colorless", QColor(184, 178, 168)},
};

void drawGradient(QPainter &p, const QRectF &r, const QColor &c) {
    // The gradient runs between the rectangle's own corners, so the shading fits any size. A
    // factor of 140 multiplies the brightness by 1.4, and darker with 150 divides it by 1.5.
    QLinearGradient g(r.topLeft(), r.bottomRight());
    g.setColorAt(0, c.lighter(140));
    g.setColorAt(1, c.darker(150));
    p.fillRect(r, g);
}

// Default art: 80 x 111, a colour field with a simple emblem.
QImage defaultArt(const QColor &colour, const std::function<void(QPainter &)> &emblem) {
    QImage image = canvas(80, 111, Qt::black);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    drawGradient(p, QRectF(0, 0, 80, 111), colour);
    // The pen is centred on the outline: 3 wide on an edge at 2.5, it covers 1 to 4 and leaves a
    // pixel of the ground showing outside. The emblem starts with this pen and an empty brush, and
    // has to set whatever else it needs.
    p.setPen(QPen(colour.darker(220), 3));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(2.5, 2.5, 75, 106), 6, 6);
    emblem(p);
    return image;
}

void drawDisc(QPainter &p, const QColor &c) {
    // The light sits at y 52 while the disc's centre is at 55, so the disc looks lit from above.
    QRadialGradient g(QPointF(40, 52), 24);
    g.setColorAt(0, c.lighter(170));
    g.setColorAt(1, c.darker(130));
    p.setPen(QPen(c.darker(200), 2));
    p.setBrush(g);
    p.drawEllipse(QPointF(40, 55), 22, 22);
}

void drawTree(QPainter &p) {
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(92, 60, 34));
    // The trunk comes first because the crown, from y 24 to 72, has to cover its top, which starts
    // at 64. The smaller circle is a lighter patch up and to the left.
    p.drawRect(QRectF(36, 64, 8, 26));
    p.setBrush(QColor(30, 96, 40));
    p.drawEllipse(QPointF(40, 48), 22, 24);
    p.setBrush(QColor(44, 124, 54));
    p.drawEllipse(QPointF(34, 44), 12, 12);
}

void drawWaves(QPainter &p) {
    // No brush is set here: the waves are open paths and would be filled if defaultArt had not
    // left the brush empty.
    p.setPen(QPen(QColor(220, 236, 255), 3));
    for (int row = 0; row < 4; ++row) {
        QPainterPath path;
        const double y = 36 + row * 14;
        path.moveTo(10, y);
        // Each row starts at x 10 and its curves end at 25, 40, 55 and 70. The control point is 8
        // higher than the ends, which lifts a quadratic curve by half of that, 4 pixels.
        for (int k = 0; k < 4; ++k)
            path.quadTo(17 + k * 15, y - 8, 25 + k * 15, y);
        p.drawPath(path);
    }
}

void drawPeaks(QPainter &p) {
    p.setPen(QPen(QColor(60, 24, 16), 2));
    p.setBrush(QColor(120, 44, 30));
    p.drawPolygon(QPolygonF({QPointF(6, 88), QPointF(32, 30), QPointF(58, 88)}));
    p.setBrush(QColor(150, 62, 40));
    p.drawPolygon(QPolygonF({QPointF(30, 88), QPointF(52, 44), QPointF(74, 88)}));
    p.setBrush(QColor(250, 244, 236));
    // The snow follows the slopes of the left peak: at y 44 that peak spans about 25.7 to 38.3, so
    // a cap from 26 to 38 just fits inside it.
    p.drawPolygon(QPolygonF({QPointF(26, 44), QPointF(32, 30), QPointF(38, 44)}));
}

void drawSun(QPainter &p) {
    p.setPen(QPen(QColor(236, 180, 60), 3));
    // Twelve rays stand 30 degrees apart. They start at radius 17, clear of the disc of radius 13,
    // which is outlined with the same pen.
    for (int k = 0; k < 12; ++k) {
        const double a = k * M_PI / 6;
        p.drawLine(QPointF(40 + 17 * std::cos(a), 52 + 17 * std::sin(a)),
                   QPointF(40 + 28 * std::cos(a), 52 + 28 * std::sin(a)));
    }
    p.setBrush(QColor(252, 220, 110));
    p.drawEllipse(QPointF(40, 52), 13, 13);
}

void drawDrops(QPainter &p) {
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(20, 16, 24));
    p.drawEllipse(QRectF(8, 70, 64, 24));
    p.setBrush(QColor(110, 96, 130));
    for (const QPointF c : {QPointF(28, 40), QPointF(50, 52), QPointF(34, 62)}) {
        // The drop hangs from a tip 12 above its centre to a base 8 below. The second curve
        // mirrors the first, with the same offsets to the left, so the two must be changed
        // together.
        QPainterPath drop;
        drop.moveTo(c.x(), c.y() - 12);
        drop.cubicTo(c.x() + 9, c.y(), c.x() + 7, c.y() + 8, c.x(), c.y() + 8);
        drop.cubicTo(c.x() - 7, c.y() + 8, c.x() - 9, c.y(), c.x(), c.y() - 12);
        p.drawPath(drop);
    }
}

void writeDefaults(const QString &game) {
    const QString folder = "Games/" + game + "/Defaults/";
    for (const CardColour &c : kColours)
        save(defaultArt(c.colour, [&](QPainter &p) { drawDisc(p, c.colour); }), folder + c.name + ".jpg");
    // The five grounds repeat the Green, Blue, Red, White and Black of kColours as plain numbers.
    // A change of colour there does not reach these pictures by itself.
    save(defaultArt(QColor(60, 138, 72), drawTree), folder + "Forest.jpg");
    save(defaultArt(QColor(58, 106, 176), drawWaves), folder + "Island.jpg");
    save(defaultArt(QColor(184, 64, 44), drawPeaks), folder + "Mountain.jpg");
    save(defaultArt(QColor(232, 226, 200), drawSun), folder + "Plains.jpg");
    save(defaultArt(QColor(58, 52, 64), drawDrops), folder + "Swamp.jpg");
}

// ---------------------------------------------------------------- interface art

constexpr int kFaceW = 223, kFaceH = 310;

// A colour frame the deck builder draws a card's texts onto. It is drawn at
// the size it takes in a slot of the design size (233 x 328: 93 by 96
// percent) and its boxes sit where that face puts its texts: the name on
// the title bar with the cost on its tab below, the type line on the type
// bar, rules text, sets and power in the text box. Star Trek faces put the
// set codes in a column right of the picture window.
QImage cardFrame(const QColor &colour, bool starTrek) {
    // 93 percent of 233 is 216.7 and 96 percent of 328 is 314.9, which round to 217 and 315. The
    // boxes below are fixed to this size.
    constexpr int w = 217, h = 315;
    QImage frame = canvas(w, h, Qt::black);
    QPainter p(&frame);
    drawGradient(p, QRectF(0, 0, w, h), colour);
    const QColor bar = colour.lighter(125), paper(246, 240, 226);
    // Without a pen a rectangle covers exactly the size given; an outline would add to it. The
    // name bar ends at 11 + 26 = 37, just where the cost tab starts.
    p.setPen(Qt::NoPen);
    p.setBrush(bar);
    p.drawRect(QRect(8, 11, w - 16, 26));  // name: text top 16
    p.drawRect(QRect(48, 37, w - 96, 20)); // cost tab: text top 33
    p.drawRect(QRect(8, 133, w - 16, 20)); // type line: text top 138
    p.setBrush(colour.darker(130));
    // The Star Trek window ends at 14 + 162 = 176, leaving 4 pixels before the set column at 180.
    // That column is 29 wide and ends at 209, level with the right edge of the bars.
    p.drawRect(QRect(14, 61, starTrek ? 162 : w - 28, 69)); // picture window
    p.setBrush(paper);
    p.drawRect(QRect(10, 154, w - 20, 151)); // rules text from 154, sets and power at its foot
    if (starTrek)
        p.drawRect(QRect(180, 61, w - 188, 69)); // set codes from 66, right of 186
    return frame;
}

void writeGui(const QString &game, const QString &title, const QColor &accent) {
    const QString folder = "Games/" + game + "/GUI/";

    QImage logo = canvas(kFaceW, kFaceH, Qt::black);
    {
        QPainter p(&logo);
        p.setRenderHint(QPainter::Antialiasing);
        QLinearGradient g(0, 0, 0, kFaceH);
        g.setColorAt(0, QColor(40, 44, 58));
        g.setColorAt(1, QColor(12, 12, 18));
        p.fillRect(logo.rect(), g);
        p.setPen(QPen(accent, 4));
        p.drawRoundedRect(QRectF(8, 8, kFaceW - 16, kFaceH - 16), 14, 14);
        // A fan of three cards as the emblem.
        for (int k = -1; k <= 1; ++k) {
            // Saving and restoring keeps the turns from adding up. The origin moves to the foot of
            // the fan and each card stands on it, from -90 to 0, so the cards turn by -16, 0 and
            // 16 degrees about their bottom edge. The right card is drawn last and lies on top.
            p.save();
            p.translate(kFaceW / 2.0, 170);
            p.rotate(k * 16);
            p.setPen(QPen(Qt::white, 2));
            p.setBrush(k == 0 ? accent : accent.darker(160));
            p.drawRoundedRect(QRectF(-32, -90, 64, 90), 6, 6);
            p.restore();
        }
        QFont f("DejaVu Sans");
        f.setBold(true);
        // A size in pixels keeps the text in proportion to the picture whatever resolution the
        // screen reports.
        f.setPixelSize(26);
        p.setFont(f);
        p.setPen(Qt::white);
        p.drawText(QRectF(0, 200, kFaceW, 40), Qt::AlignCenter, "Tessarolde");
        f.setBold(false);
        f.setPixelSize(15);
        // The painter holds its own copy of the font, so the changes to f take effect once it is
        // set again.
        p.setFont(f);
        p.setPen(accent.lighter(150));
        p.drawText(QRectF(0, 238, kFaceW, 26), Qt::AlignCenter, title);
    }
    save(logo, folder + "Logo.png");

    // Borders: a frame round a transparent middle.
    for (const auto &[file, colour] :
         {std::pair{"WB.png", QColor(248, 248, 244)}, std::pair{"BB.png", QColor(16, 16, 16)}}) {
        QImage border = canvas(kFaceW, kFaceH);
        QPainter p(&border);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath frame;
        frame.addRoundedRect(QRectF(0, 0, kFaceW, kFaceH), 12, 12);
        QPainterPath hole;
        hole.addRoundedRect(QRectF(8, 7, kFaceW - 16, kFaceH - 14), 6, 6);
        // Taking the hole out of the frame leaves a ring 8 wide at the sides and 7 at top and
        // bottom. The middle stays transparent, which needs a format with alpha, hence PNG.
        p.fillPath(frame.subtracted(hole), colour);
        save(border, folder + file);
    }

    QImage gloss = canvas(kFaceW, kFaceH);
    {
        QPainter p(&gloss);
        QLinearGradient g(0, 0, kFaceW, kFaceH);
        // The shine runs along the diagonal and has faded to nothing halfway, so the lower right
        // half leaves the card under it unchanged.
        g.setColorAt(0, QColor(255, 255, 255, 200));
        g.setColorAt(0.35, QColor(255, 255, 255, 40));
        g.setColorAt(0.5, QColor(255, 255, 255, 0));
        g.setColorAt(1, QColor(255, 255, 255, 0));
        p.fillRect(gloss.rect(), g);
    }
    save(gloss, folder + "gloss.png");

    // The set column is chosen by the game's exact name, which has to match its entry in main's
    // table.
    for (const CardColour &c : kColours)
        save(cardFrame(c.colour, game == QLatin1String("Star Trek")), folder + QString(c.name) + ".jpg");
}

// ---------------------------------------------------------------- phase buttons

// A short label per phase name: its capitals, or its first two letters.
QString phaseLabel(const QString &name) {
    QString caps;
    for (QChar ch : name)
        if (ch.isUpper() || ch.isDigit())
            caps += ch;
    // These two are tested before the capitals, or they would come out as "TT" and "TP".
    if (name == "TurnTake")
        return QStringLiteral("\u25B6");
    if (name == "TurnPass")
        return QStringLiteral("\u25A0");
    // One capital says too little, so "Draw" becomes "Dr" while "DeclareAttackers" becomes "DA".
    // Longer names stop at three characters, the most that glassButton's small font is meant for.
    if (caps.size() >= 2)
        return caps.left(3);
    return name.left(2);
}

QImage glassButton(const QString &label, bool active) {
    constexpr int w = 32, h = 32;
    QImage image = canvas(w, h);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor base = active ? QColor(236, 168, 40) : QColor(52, 84, 132);
    QLinearGradient g(0, 0, 0, h);
    g.setColorAt(0, base.lighter(160));
    g.setColorAt(0.5, base);
    g.setColorAt(1, base.darker(170));
    p.setPen(QPen(base.darker(220), 1));
    p.setBrush(g);
    // A 1-pixel pen centred on 1.5 covers exactly the pixel from 1 to 2, so the straight edges
    // stay crisp under antialiasing.
    p.drawRoundedRect(QRectF(1.5, 1.5, w - 3, h - 3), 7, 7);
    // The glass highlight on the upper half.
    QLinearGradient shine(0, 2, 0, h / 2);
    shine.setColorAt(0, QColor(255, 255, 255, 150));
    shine.setColorAt(1, QColor(255, 255, 255, 20));
    p.setPen(Qt::NoPen);
    p.setBrush(shine);
    p.drawRoundedRect(QRectF(3, 3, w - 6, h / 2 - 2), 5, 5);
    QFont f("DejaVu Sans Condensed");
    f.setBold(true);
    f.setPixelSize(label.size() > 2 ? 10 : 12);
    p.setFont(f);
    p.setPen(active ? QColor(40, 20, 0) : Qt::white);
    p.drawText(QRectF(0, 0, w, h), Qt::AlignCenter, label);
    return image;
}

void writeButtons(const QString &game, const QString &content) {
    const QString folder = "Games/" + game + "/Buttons/Glass Bar/";
    // The definition is read from the content folder, not from its copy. Two phases may share a
    // label but not a file, because the file carries the full phase name: "p" before it for the
    // plain button and "a" for the active one.
    for (const QString &name : phaseNames(content + "/Games/" + game + "/" + game + ".ini")) {
        save(glassButton(phaseLabel(name), false), folder + "p" + name + ".png");
        save(glassButton(phaseLabel(name), true), folder + "a" + name + ".png");
    }
}

// ---------------------------------------------------------------- tabletop

// Brushed metal: grey with fine horizontal streaks.
QImage brushedMetal(int w, int h, int tone, quint32 seed) {
    QImage image(w, h, QImage::Format_RGB32);
    Noise noise(seed);
    QList<double> streak(w + 1);
    for (int y = 0; y < h; ++y) {
        double v = 0;
        // One draw sets the tone of the whole row, up to 7 either way, and the loop then draws
        // once a pixel. The order of the draws is part of the picture: one more or one fewer
        // changes everything after it.
        const double row = (noise.next() - 0.5) * 14;
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < w; ++x) {
            // Each pixel keeps 92 percent of its neighbour's deviation and adds at most 3, so the
            // value drifts slowly along the row and stays within 3 / 0.08 = 37.5. Starting again
            // from 0 on each row is what makes the streaks horizontal.
            v = 0.92 * v + (noise.next() - 0.5) * 6;
            const double shade = 0.85 + 0.15 * std::sin(x * 0.006 + y * 0.002);
            // The shade lies between 0.7 and 1. The bound keeps the grey within a byte, and the
            // next line holds the slightly stronger blue to 255 as well.
            const int c = qBound(0, int((tone + row + v) * shade), 255);
            line[x] = qRgb(c, c, qMin(255, c + 6));
        }
    }
    return image;
}

void writeTabletop() {
    const QString folder = "Tabletops/Brushed Metal/";
    save(brushedMetal(640, 240, 118, 11), folder + "Top.jpg");
    save(brushedMetal(640, 240, 132, 23), folder + "Middle.jpg");
    save(brushedMetal(640, 120, 104, 37), folder + "Bottom.jpg");
    QImage bar = brushedMetal(640, 50, 70, 41);
    {
        QPainter p(&bar);
        p.setPen(QColor(30, 30, 34));
        p.drawLine(0, 0, 639, 0);
        p.drawLine(0, 49, 639, 49);
        p.setPen(QColor(150, 150, 160));
        p.drawLine(0, 1, 639, 1);
    }
    save(bar, folder + "Bar.jpg");
}

// ---------------------------------------------------------------- icons

QImage roundIcon(int size, const QColor &colour, const std::function<void(QPainter &, double)> &emblem) {
    QImage image = canvas(size, size);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QRadialGradient g(QPointF(size * 0.4, size * 0.35), size * 0.6);
    g.setColorAt(0, colour.lighter(160));
    g.setColorAt(1, colour.darker(160));
    p.setPen(QPen(QColor(20, 20, 24), 1.5));
    p.setBrush(g);
    p.drawEllipse(QRectF(1, 1, size - 2, size - 2));
    // The size is passed as a real number and emblems place their parts by fractions of it, so one
    // drawing fits icons of different sizes and s / 2 is not cut to a whole number.
    emblem(p, size);
    return image;
}

void writeIcons() {
    const QString folder = "Icons/Magical/";
    auto none = [](QPainter &, double) {};
    // Life: the count is drawn on it, so it stays plain.
    save(roundIcon(34, QColor(180, 40, 50), none), folder + "iLife.png");
    save(roundIcon(34, QColor(120, 40, 150), none), folder + "oLife.png");
    save(roundIcon(28, QColor(60, 150, 50),
                   [](QPainter &p, double s) {
                       p.setPen(Qt::NoPen);
                       p.setBrush(QColor(200, 255, 180));
                       // The circle reaches up to 0.42 of the size and the triangle comes down to
                       // 0.52, so the two overlap and read as one drop.
                       p.drawEllipse(QPointF(s / 2, s * 0.58), s * 0.16, s * 0.16);
                       p.drawPolygon(QPolygonF(
                           {QPointF(s / 2, s * 0.18), QPointF(s * 0.36, s * 0.52), QPointF(s * 0.64, s * 0.52)}));
                   }),
         folder + "iPoison.png");
    auto cards = [](int count) {
        // The count is captured by value because the returned function outlives the call that made
        // it.
        return [count](QPainter &p, double s) {
            p.setPen(QPen(QColor(30, 30, 30), 1));
            // Each card lies 2 pixels right of and above the one before, whatever the icon's size.
            // The last is on top and gets the lighter face.
            for (int k = 0; k < count; ++k) {
                p.setBrush(k == count - 1 ? QColor(240, 236, 220) : QColor(200, 196, 180));
                p.drawRoundedRect(QRectF(s * 0.3 + k * 2, s * 0.22 - k * 2, s * 0.36, s * 0.5), 2, 2);
            }
        };
    };
    save(roundIcon(28, QColor(70, 100, 150), cards(3)), folder + "oHand.png");
    save(roundIcon(28, QColor(90, 80, 60), cards(4)), folder + "iLibrary.png");
    save(roundIcon(28, QColor(70, 70, 76),
                   [](QPainter &p, double s) {
                       QPainterPath stone;
                       stone.moveTo(s * 0.3, s * 0.78);
                       stone.lineTo(s * 0.3, s * 0.4);
                       // The arc's box is centred at 0.4 of the size, so it begins at 180 degrees
                       // just where the left side ends. The negative sweep takes it clockwise over
                       // the top to the right side; a positive one would bulge downwards.
                       stone.arcTo(QRectF(s * 0.3, s * 0.22, s * 0.4, s * 0.36), 180, -180);
                       stone.lineTo(s * 0.7, s * 0.78);
                       stone.closeSubpath();
                       p.setPen(QPen(QColor(20, 20, 20), 1));
                       p.setBrush(QColor(180, 180, 186));
                       p.drawPath(stone);
                   }),
         folder + "iGrave.png");
    save(roundIcon(28, QColor(150, 110, 40),
                   [](QPainter &p, double s) {
                       p.setPen(QPen(QColor(255, 240, 200), 2.5));
                       p.drawLine(QPointF(s * 0.3, s * 0.3), QPointF(s * 0.7, s * 0.7));
                       p.drawLine(QPointF(s * 0.7, s * 0.3), QPointF(s * 0.3, s * 0.7));
                   }),
         folder + "iExile.png");
    save(roundIcon(28, QColor(50, 120, 130),
                   [](QPainter &p, double s) {
                       p.setPen(QPen(QColor(20, 20, 20), 1));
                       p.setBrush(QColor(220, 200, 150));
                       p.drawRect(QRectF(s * 0.25, s * 0.4, s * 0.5, s * 0.34));
                       p.drawRect(QRectF(s * 0.22, s * 0.3, s * 0.56, s * 0.12));
                   }),
         folder + "iSideboard.png");
}

// ---------------------------------------------------------------- shared pictures

void writeOther() {
    // Card masks: white where the card shows, black around its rounded corners.
    for (const auto &[file, level] : {std::pair{"Normal.jpg", 255}, std::pair{"Alpha.jpg", 150}}) {
        // The mask is 80 by 111, the size defaultArt draws. The two files differ just in how
        // bright the card's area is.
        QImage mask = canvas(80, 111, Qt::black);
        QPainter p(&mask);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(level, level, level));
        p.drawRoundedRect(QRectF(0, 0, 80, 111), 5, 5);
        save(mask, QString("Other/") + file);
    }
    QImage background = canvas(208, 288, Qt::black);
    {
        QPainter p(&background);
        QLinearGradient g(0, 0, 0, 288);
        g.setColorAt(0, QColor(36, 36, 44));
        g.setColorAt(1, QColor(8, 8, 12));
        p.fillRect(background.rect(), g);
    }
    save(background, "Other/Background.png");

    auto listIcon = [](const QColor &colour, const std::function<void(QPainter &)> &draw) {
        QImage image = canvas(16, 16);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        // Pen and brush are set before the drawing function runs, so person names no colours and
        // serves two icons.
        p.setPen(QPen(colour.darker(200), 1));
        p.setBrush(colour);
        draw(p);
        return image;
    };
    auto person = [](QPainter &p) {
        p.drawEllipse(QRectF(5, 1.5, 6, 6));
        p.drawRoundedRect(QRectF(3, 8.5, 10, 6.5), 3, 3);
    };
    save(listIcon(QColor(80, 150, 220), person), "Other/user.png");
    save(listIcon(QColor(230, 180, 40), person), "Other/op.png");
    save(listIcon(QColor(90, 180, 90),
                  [&](QPainter &p) {
                      p.drawEllipse(QRectF(1.5, 2.5, 5, 5));
                      p.drawRoundedRect(QRectF(0.5, 8.5, 7, 6), 2, 2);
                      p.drawEllipse(QRectF(9.5, 2.5, 5, 5));
                      p.drawRoundedRect(QRectF(8.5, 8.5, 7, 6), 2, 2);
                  }),
         "Other/listPlayers.png");
    save(listIcon(QColor(200, 200, 210),
                  [](QPainter &p) {
                      p.drawEllipse(QRectF(1, 4, 14, 8));
                      p.setBrush(QColor(40, 40, 60));
                      p.drawEllipse(QRectF(5.5, 5.5, 5, 5));
                  }),
         "Other/listSpectators.png");
    save(listIcon(QColor(210, 170, 60),
                  [](QPainter &p) {
                      p.setBrush(Qt::NoBrush);
                      // Qt counts arc angles in sixteenths of a degree from three o'clock, so 180
                      // * 16 is the upper half circle.
                      p.drawArc(QRectF(4, 1, 8, 9), 0, 180 * 16);
                      p.setBrush(QColor(210, 170, 60));
                      p.drawRect(QRectF(2.5, 6.5, 11, 8));
                  }),
         "Other/listPassword.png");
}

// ---------------------------------------------------------------- program icons

// Drawn on a 256-unit square at each size the desktop asks for, so small
// sizes stay sharp rather than scaled down from one picture.
QImage programIcon(int size, const QColor &ground, const std::function<void(QPainter &)> &emblem) {
    QImage image = canvas(size, size);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // Everything after this is given in 256ths of the icon, pens included: at 64 pixels the factor
    // is 0.25 and the 240-unit ground becomes 60 pixels wide.
    p.scale(size / 256.0, size / 256.0);
    QLinearGradient g(0, 0, 0, 256);
    g.setColorAt(0, ground.lighter(135));
    g.setColorAt(1, ground.darker(150));
    p.setPen(QPen(ground.darker(250), 6));
    p.setBrush(g);
    p.drawRoundedRect(QRectF(8, 8, 240, 240), 44, 44);
    emblem(p);
    return image;
}

void drawCard(QPainter &p, const QPointF &centre, double degrees, const QColor &face) {
    p.save();
    // The card is drawn about its own middle, from -52 to 52 and -74 to 74, so moving comes before
    // turning and the card spins in place. Restoring at the end brings back the caller's scale for
    // the next card.
    p.translate(centre);
    p.rotate(degrees);
    p.setPen(QPen(QColor(40, 30, 20), 5));
    p.setBrush(QColor(245, 236, 214));
    p.drawRoundedRect(QRectF(-52, -74, 104, 148), 12, 12);
    p.setPen(Qt::NoPen);
    p.setBrush(face);
    p.drawRoundedRect(QRectF(-40, -60, 80, 64), 6, 6);
    p.setBrush(QColor(120, 100, 80));
    for (int line = 0; line < 3; ++line)
        p.drawRect(QRectF(-38, 16 + 14 * line, line == 2 ? 46 : 76, 6));
    p.restore();
}

void writeProgramIcons() {
    // Tessarolde: two cards played on the green table.
    auto table = [](QPainter &p) {
        drawCard(p, QPointF(100, 134), -14, QColor(200, 70, 50));
        drawCard(p, QPointF(156, 122), 12, QColor(60, 120, 200));
    };
    // Quillmarch: a card and the quill that lists it.
    auto quill = [](QPainter &p) {
        drawCard(p, QPointF(112, 132), -6, QColor(90, 160, 80));
        QPainterPath feather;
        feather.moveTo(214, 34);
        // The two curves run from the tip down to (104, 196) and back, closing the feather. The
        // shaft is drawn over it and goes on to (96, 214), which makes the nib.
        feather.cubicTo(150, 52, 118, 118, 104, 196);
        feather.cubicTo(140, 150, 186, 110, 214, 34);
        p.setPen(QPen(QColor(60, 40, 30), 4));
        p.setBrush(QColor(250, 250, 245));
        p.drawPath(feather);
        p.setPen(QPen(QColor(60, 40, 30), 6, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(214, 34), QPointF(96, 214));
    };
    for (int size : ProgramIconSizes) {
        // One argument fills both places, so size 48 gives "48x48". The folders follow the layout
        // of the hicolor icon theme, where desktops look for icons.
        const QString folder = QString("AppIcons/hicolor/%1x%1/apps/").arg(size);
        save(programIcon(size, QColor(30, 110, 60), table), folder + "tessarolde.png");
        save(programIcon(size, QColor(50, 70, 140), quill), folder + "quillmarch.png");
    }
}

// ---------------------------------------------------------------- sounds

constexpr int kRate = 22050;

void writeWav(const QString &relative, const QList<qint16> &samples) {
    const QString path = out + relative;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) {
        std::fprintf(stderr, "tess_datagen: cannot write %s\n", qPrintable(path));
        failed = true;
        return;
    }
    // WAV numbers are stored low byte first. Taking them apart by shifts gives that order on any
    // machine.
    auto u32 = [&](quint32 v) {
        char b[4] = {char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
        f.write(b, 4);
    };
    auto u16 = [&](quint16 v) {
        char b[2] = {char(v), char(v >> 8)};
        f.write(b, 2);
    };
    const quint32 bytes = quint32(samples.size()) * 2;
    f.write("RIFF", 4);
    // The size counts what follows this field: 4 bytes for "WAVE", 24 for the format chunk, 8 for
    // the data chunk's head, then the samples. A sound of 1102 samples has 2204 bytes of data and
    // writes 2240 here.
    u32(36 + bytes);
    f.write("WAVEfmt ", 8);
    u32(16);
    u16(1); // PCM
    u16(1); // mono
    u32(kRate);
    // Bytes per second, then bytes per sample frame, then bits per sample. All three follow from
    // 16-bit mono and have to change with it.
    u32(kRate * 2);
    u16(2);
    u16(16);
    f.write("data", 4);
    u32(bytes);
    for (qint16 s : samples)
        u16(quint16(s));
}

// A tone gliding from f0 to f1 Hz with a quick attack and an exponential fade.
void tone(QList<qint16> &out, double seconds, double f0, double f1, double volume, double noise = 0) {
    const int n = int(seconds * kRate);
    // The seed comes from the length so far, so the four noisy strokes of "Shuffle.wav" differ
    // from each other and yet come out the same in every build. Here out is the list of samples
    // and hides the folder of that name.
    Noise rnd(quint32(out.size() + 7));
    double phase = 0;
    for (int i = 0; i < n; ++i) {
        const double t = double(i) / n;
        // The phase is summed step by step because the pitch changes. Working it out from the time
        // alone would make the glide move twice as far as f1.
        phase += 2 * M_PI * (f0 + (f1 - f0) * t) / kRate;
        // The attack takes 0.005 * 22050, about 110 samples, and starts from 0 so there is no
        // click. The fade is measured against the tone's own length and ends near 0.018 of full
        // strength.
        const double envelope = std::min(1.0, i / (0.005 * kRate)) * std::exp(-4 * t);
        // The two shares add up to 1, so the mix stays between -1 and 1, and a volume of at most 1
        // keeps the sample within 16 bits.
        const double v = (1 - noise) * std::sin(phase) + noise * (rnd.next() * 2 - 1);
        out.append(qint16(std::lround(volume * envelope * v * 32767)));
    }
}

void silence(QList<qint16> &out, double seconds) {
    for (int i = 0; i < int(seconds * kRate); ++i)
        out.append(0);
}

void writeSounds() {
    struct Sound {
        const char *file;
        // Each function appends to the list it is given, so tones and silences follow one another
        // in the order they are called.
        std::function<void(QList<qint16> &)> make;
    };
    // The file names are looked up by the program: ReceiveChangeAndRedrawCard asks for
    // "Transform.wav" in the Sounds folder, so a new name has to be changed there too.
    const Sound sounds[] = {
        {"Arrow.wav", [](auto &s) { tone(s, 0.12, 500, 1100, 0.5); }},
        {"Draw.wav", [](auto &s) { tone(s, 0.10, 2000, 1200, 0.35, 0.8); }},
        {"EndTurn.wav",
         [](auto &s) {
             tone(s, 0.14, 660, 660, 0.45);
             tone(s, 0.20, 440, 440, 0.45);
         }},
        {"Phase.wav", [](auto &s) { tone(s, 0.08, 880, 880, 0.4); }},
        {"Ping.wav", [](auto &s) { tone(s, 0.15, 1320, 1320, 0.4); }},
        {"Shuffle.wav",
         [](auto &s) {
             for (int k = 0; k < 4; ++k) {
                 tone(s, 0.05, 1800, 1500, 0.3, 0.9);
                 silence(s, 0.02);
             }
         }},
        {"TakeTurn.wav",
         [](auto &s) {
             tone(s, 0.14, 440, 440, 0.45);
             tone(s, 0.20, 660, 660, 0.45);
         }},
        {"Tap.wav", [](auto &s) { tone(s, 0.05, 260, 180, 0.5, 0.3); }},
        {"Transform.wav", [](auto &s) { tone(s, 0.30, 300, 1200, 0.4); }},
        {"Untap.wav",
         [](auto &s) {
             tone(s, 0.04, 440, 440, 0.4, 0.2);
             silence(s, 0.03);
             tone(s, 0.04, 520, 520, 0.4, 0.2);
         }},
    };
    for (const Sound &sound : sounds) {
        // A fresh list for each sound keeps tone's seeds independent of the table's order, so
        // adding an entry leaves the other sounds as they were.
        QList<qint16> samples;
        sound.make(samples);
        writeWav(QString("Sounds/") + sound.file, samples);
    }
}

// Make-style dependency list; blanks, "#" and "$" escaped as the build tools read them.
void writeDepfile(const QString &depfile, const QString &stamp) {
    auto escape = [](QString path) {
        return path.replace('\\', "\\\\").replace(' ', "\\ ").replace('#', "\\#").replace('$', "$$");
    };
    // The stamp is the one target, standing for the whole run; the files drawn are not listed.
    QByteArray text = escape(stamp).toUtf8() + ":";
    for (const QString &input : inputs)
        text += " \\\n  " + escape(input).toUtf8();
    text += "\n";
    QFile f(depfile);
    // The write is tried once the file is open, and one that falls short counts as a failure like
    // a file that cannot be opened.
    if (!f.open(QIODevice::WriteOnly) || f.write(text) != text.size()) {
        std::fprintf(stderr, "tess_datagen: cannot write %s\n", qPrintable(depfile));
        failed = true;
    }
}

} // namespace

int main(int argc, char **argv) {
    // This has to be set before the application object is made, which reads it. The generator then
    // draws text without a display, as on a build machine.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // The depfile and the stamp go together, so 4 arguments are refused. Exit code 2 means a wrong
    // call and 1 a failed write.
    if (argc != 3 && argc != 5) {
        std::fprintf(stderr, "usage: tess_datagen <content folder> <output folder> [<depfile> <stamp>]\n");
        return 2;
    }
    // Absolute paths keep the depfile's entries right whatever folder the build tool reads it
    // from.
    const QString content = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    out = QDir(QString::fromLocal8Bit(argv[2])).absolutePath() + "/";

    // The copy comes before the drawing, so a drawn file replaces a copied one of the same path.
    copyTree(content);
    const struct {
        const char *game;
        const char *title;
        QColor accent;
    } games[] = {{"Magic", "Magic", QColor(200, 150, 60)}, {"Star Trek", "Star Trek", QColor(80, 150, 220)}};
    for (const auto &g : games) {
        // copyTree makes folders just for the files it copies, so these are made here to exist
        // even when empty.
        for (const char *folder : {"Saves", "Pictures", "Decks", "Database"})
            QDir().mkpath(out + "Games/" + g.game + "/" + folder);
        writeDefaults(g.game);
        writeGui(g.game, g.title, g.accent);
        writeButtons(g.game, content);
    }
    writeTabletop();
    writeIcons();
    writeOther();
    writeProgramIcons();
    writeSounds();
    // This needs the list that copyTree filled. The stamp is named in the depfile but not written
    // here.
    if (argc == 5)
        writeDepfile(QString::fromLocal8Bit(argv[3]), QString::fromLocal8Bit(argv[4]));
    return failed ? 1 : 0;
}
