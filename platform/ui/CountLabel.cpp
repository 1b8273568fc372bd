#include "CountLabel.h"

void TCountLabel::setText(const QString &text) {
    QLabel::setText(text);
    adjustSize();
}
