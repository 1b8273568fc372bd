#pragma once
// A plain picture control: shows one picture, carries a zone tag and a help
// keyword like the table images do, and reports clicks.
#include <QImage>
#include <QWidget>

class TImageControl : public QWidget {
    Q_OBJECT
public:
    explicit TImageControl(QWidget *parent = nullptr);

    qint32 Tag = 0;
    QString HelpKeyword;
    QImage Picture;
    // Takes the picture's size after loading.
    bool AutoSize = true;
    bool Stretch = false;

    // False (and an empty picture) when the file cannot be read.
    bool LoadFromFile(const QString &fileName);
    void SetPicture(const QImage &picture);

signals:
    void MouseDown(TImageControl *sender, Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
    void MouseUp(TImageControl *sender, Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
    void DoubleClick(TImageControl *sender);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
};
