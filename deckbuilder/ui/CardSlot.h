#pragma once
// A card slot of the main window and the splitter image inside it. The slot
// keeps the card it shows and its face; composing the face is the card
// panel's work.
#include <QFrame>
#include <QImage>
#include <QString>

namespace quillmarch {

class TCardSlot : public QFrame {
    Q_OBJECT
public:
    explicit TCardSlot(QWidget *parent);

    void Display(const QString &card, const QString &cardSet);
    // The composed face; each slot keeps its own, so a repaint of one slot
    // never shows another slot's card.
    void SetFace(const QImage &face);
    QImage Face() const { return face_; }
    QString Card() const { return card_; }
    QString CardSet() const { return cardSet_; }
    int DisplayCount() const { return displays_; }

signals:
    void Clicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QString card_, cardSet_;
    QImage face_;
    int displays_ = 0;
};

// The drag handle that widens card slot 1; reports pointer positions in its
// own coordinates, as the splitter handlers expect.
class TSplitterImage : public QWidget {
    Q_OBJECT
public:
    explicit TSplitterImage(QWidget *parent);
    // The grip's distance from the strip's right edge; it stays inside the
    // face's outer border.
    static constexpr int GripInset = 4;

signals:
    void Pressed(int x, int y);
    void Moved(int x, int y);
    void Released(int x, int y);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
};

} // namespace quillmarch
