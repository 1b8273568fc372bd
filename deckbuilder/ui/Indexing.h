#pragma once
// The small window that shows the progress of a game's first indexing.
#include <QWidget>

class QLabel;
class QProgressBar;

namespace quillmarch {

class TfmIndexing : public QWidget {
    Q_OBJECT
public:
    explicit TfmIndexing(QWidget *owner = nullptr);

    // Shows the window centred over the given one.
    void ShowOver(QWidget *window);

    QLabel *lbIndexing;
    QProgressBar *pbIndexing;
};

} // namespace quillmarch
