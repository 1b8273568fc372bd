#pragma once
// A count shown beside a head-up icon: it fits its text at every change, so
// "101" or "007" is never cut off. Its left edge stays where the layout put it.
#include <QLabel>

class TCountLabel : public QLabel {
public:
    explicit TCountLabel(QWidget *parent = nullptr) : QLabel(parent) {}

    void setText(const QString &text);
};
