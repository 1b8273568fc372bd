/*
 * Fills a game's GUI and Editor folders with plain one-colour pictures and short text lists. The
 * pictures are encoded in memory and go through the same TempFolder::write() as the texts.
 */
#include "QuillmarchKit.h"

#include <QBuffer>
#include <QImage>

namespace {
QByteArray picture(const QColor &color, const char *format) {
    QImage image(40, 56, QImage::Format_ARGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // A memory buffer has no file name to tell the format by, so it is passed along.
    image.save(&buffer, format);
    return bytes;
}
} // namespace

void WriteQuillmarchKit(const TempFolder &t, const QString &game) {
    const QString gui = "Games/" + game + "/GUI/";
    t.write(gui + "Logo.png", picture(QColor(200, 160, 40), "PNG"));
    t.write(gui + "WB.png", picture(Qt::white, "PNG"));
    t.write(gui + "BB.png", picture(Qt::black, "PNG"));
    // Alpha 128 of 255 is about half transparent; this needs PNG, as JPG keeps no alpha.
    t.write(gui + "gloss.png", picture(QColor(255, 255, 255, 128), "PNG"));
    t.write(gui + "Black.jpg", picture(QColor(60, 60, 60), "JPG"));
    t.write(gui + "Red.jpg", picture(QColor(200, 60, 40), "JPG"));
    t.write(gui + "Blue.jpg", picture(QColor(40, 80, 200), "JPG"));
    t.write(gui + "White.jpg", picture(QColor(230, 230, 210), "JPG"));
    const QString editor = "Games/" + game + "/Editor/";
    t.write(editor + "Filters.list", "Whole Card\nCard Type\nCard Color\nConverted Mana Cost\nFormat\nCard Text\n");
    t.write(editor + "Filters/Card Color/Card Color.fields", "Red\nBlue\nBlack\n");
    t.write(editor + "Filters/Card Color/Card Color.filters", "is\nis not\n");
    // Each colour's query holds just its own name, so Red.query reads "Red".
    for (const char *color : {"Red", "Blue", "Black"})
        t.write(editor + "Filters/Card Color/" + color + ".query", QByteArray(color) + "\n");
    t.write(editor + "Filters/Card Set/Card Set.fields", "LEA\n2ED\n");
    t.write(editor + "Filters/Format/Format.fields", "Vintage\nOld\n");
    // This query lists both sets named in Card Set.fields.
    t.write(editor + "Filters/Format/Vintage.query", "LEA\n2ED\n");
}
