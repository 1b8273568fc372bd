/*
 * Shows how far a build has got, and turns both the Cancel button and closing the window into the
 * one Cancelled signal. It stops nothing itself: whoever listens to the signal decides.
 */
#include "Indexing.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace quillmarch {

TfmIndexing::TfmIndexing(QWidget *owner) : QWidget(owner, Qt::Tool | Qt::WindowStaysOnTopHint) {
    setWindowTitle(QStringLiteral("Indexing"));
    auto *layout = new QVBoxLayout(this);
    lbIndexing = new QLabel(QStringLiteral("Indexing cards for the first time. Please wait..."), this);
    pbIndexing = new QProgressBar(this);
    pbIndexing->setTextVisible(false);
    lbCount = new QLabel(this);
    bCancel = new QPushButton(QStringLiteral("Cancel"), this);
    connect(bCancel, &QPushButton::clicked, this, &TfmIndexing::Cancelled);
    layout->addWidget(lbIndexing);
    layout->addWidget(pbIndexing);
    auto *row = new QHBoxLayout;
    row->addWidget(lbCount, 1);
    row->addWidget(bCancel);
    layout->addLayout(row);
    setFixedSize(360, 110);
}

void TfmIndexing::ShowOver(QWidget *window) {
    if (window) {
        const QRect frame = window->frameGeometry();
        // The size is fixed, so centring works before the first show: over a centre of (500, 400)
        // the corner goes to (320, 345).
        move(frame.center() - QPoint(width() / 2, height() / 2));
    }
    lbCount->clear();
    show();
    raise();
}

void TfmIndexing::ShowProgress(qsizetype done, qsizetype total) {
    lbCount->setText(QStringLiteral("%1 of %2 card files").arg(done).arg(total));
    // The range is set at a count of 0 only, so a build has to report 0 first. It is at least 1,
    // because a range of 0 to 0 turns the bar into a busy indicator.
    if (done == 0)
        pbIndexing->setMaximum(int(qMax<qsizetype>(total, 1)));
    pbIndexing->setValue(int(done));
}

void TfmIndexing::closeEvent(QCloseEvent *event) {
    // Its owner hides it when a build ends: a close is the user's, and stops
    // the build.
    emit Cancelled();
    QWidget::closeEvent(event);
}

} // namespace quillmarch
