#pragma once
// A count shown beside a head-up icon: it fits its text at every change, so
// "101" or "007" is never cut off. Its left edge stays where the layout put it.
// The count stands on a dark plate, so that it reads on any backdrop.
#include <QLabel>

class TCountLabel : public QLabel {
public:
    explicit TCountLabel(QWidget *parent = nullptr) : QLabel(parent) {}

    void setText(const QString &text);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    // The plate behind the text.
    static QColor PlateColor() { return QColor(0, 0, 0, 225); }

protected:
    void paintEvent(QPaintEvent *event) override;
};
