#include "Indexing.h"

#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

namespace quillmarch {

TfmIndexing::TfmIndexing(QWidget *owner) : QWidget(owner, Qt::Tool | Qt::WindowStaysOnTopHint) {
    setWindowTitle(QStringLiteral("Indexing"));
    auto *layout = new QVBoxLayout(this);
    lbIndexing = new QLabel(QStringLiteral("Indexing cards for the first time. Please wait..."), this);
    pbIndexing = new QProgressBar(this);
    pbIndexing->setTextVisible(false);
    layout->addWidget(lbIndexing);
    layout->addWidget(pbIndexing);
    setFixedSize(320, 80);
}

void TfmIndexing::ShowOver(QWidget *window) {
    if (window) {
        const QRect frame = window->frameGeometry();
        move(frame.center() - QPoint(width() / 2, height() / 2));
    }
    show();
    raise();
}

} // namespace quillmarch
