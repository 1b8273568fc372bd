#pragma once
// The small window that shows the progress of a game's indexing, and stops it.
#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;

namespace quillmarch {

class TfmIndexing : public QWidget {
    Q_OBJECT
public:
    explicit TfmIndexing(QWidget *owner = nullptr);

    // Shows the window centred over the given one.
    void ShowOver(QWidget *window);
    // The bar and the count of card files read.
    void ShowProgress(qsizetype done, qsizetype total);

    QLabel *lbIndexing;
    QProgressBar *pbIndexing;
    QLabel *lbCount;
    QPushButton *bCancel;

signals:
    // Cancel pressed, or the window closed, during a build.
    void Cancelled();

protected:
    void closeEvent(QCloseEvent *event) override;
};

} // namespace quillmarch
