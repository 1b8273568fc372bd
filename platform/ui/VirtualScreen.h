#pragma once
// A panel that shows one composed bitmap. Its owner fills the bitmap in the
// Redraw signal (called before every paint) and hears clicks on it.
#include <QImage>
#include <QWidget>

class TVirtualScreen : public QWidget {
    Q_OBJECT
public:
    explicit TVirtualScreen(QWidget *parent = nullptr);

    // What the panel shows; sized to the panel at every paint.
    QImage Bitmap;

    // Asks the owner to fill Bitmap again and repaints.
    void RedrawBitmap();

signals:
    void Redraw(TVirtualScreen *sender, QImage &bitmap);
    void Click(TVirtualScreen *sender);
    void MouseUp(TVirtualScreen *sender, Qt::MouseButton button, int x, int y);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    bool pressed_ = false;
};
