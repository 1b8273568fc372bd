#pragma once
// Card bitmaps on the table: their size, the face rectangle, the intensity
// masks that give them their shape, the selection tint and the face-down
// fade. Plain image work, no widgets.
#include <QImage>
#include <QRect>

#include <functional>

inline constexpr int CardBitmapWidth = 80;
inline constexpr int CardBitmapHeight = 111;
// The picture area of a card bitmap, (13, 19) up to (66, 92) exclusive.
inline const QRect CardFaceRect(13, 19, 53, 73);

// Brightness of a pixel as the masks use it: (61 R + 174 G + 21 B) / 256.
int Intensity(QRgb pixel);
// Replaces the bitmap's alpha by the intensity of the mask's pixel at the
// same place. Pixels outside the mask keep their alpha.
void IntensityToAlpha(QImage &bitmap, const QImage &mask);
// Blends opaque red 0, green 128, blue 255 at opacity 100/255 over the face.
void SelectionTint(QImage &bitmap);
// Copies the face rectangle of source onto the same rectangle of bitmap.
void CopyFace(QImage &bitmap, const QImage &source);

// The built-in pictures: the back of a face-down card and the mask that
// rounds a card's corners (white card, black corners).
QImage MakeCardBack();
QImage MakeCardMask();

// A card bitmap in the table's format (ARGB32, not premultiplied).
QImage ToCardFormat(const QImage &image);

// The face-down fade on a master alpha, direction -1 (out) or +1 (in).
// frame() repaints, lets events run and returns the milliseconds it took.
// Each frame moves the alpha by as many levels as the frame before took
// milliseconds, and the fade jumps to its end when a frame took longer than
// the levels still to go or when its 500 ms are used up. It ends 254 levels
// from where it started. Returns the number of frames. Without animate it is
// one frame at its end.
int RunFade(int &masterAlpha, int direction, bool animate, const std::function<qint64()> &frame);
