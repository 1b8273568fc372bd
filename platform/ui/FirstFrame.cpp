#include "FirstFrame.h"

#include <QEvent>
#include <QList>
#include <QMetaObject>
#include <QThreadPool>
#include <QWidget>
#include <QWindow>

namespace {

// One per window; runs what waits for the first frame in the order it was
// handed over.
class TFirstFrameWatch : public QObject {
public:
    explicit TFirstFrameWatch(QWidget *window) : QObject(window) {
        setObjectName(QStringLiteral("FirstFrameWatch"));
        window->installEventFilter(this);
    }

    QList<std::function<void()>> waiting;

    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() != QEvent::Paint || watched != parent())
            return false;
        watched->removeEventFilter(this);
        // Queued: the rest of the frame (the children, the flush to the
        // screen) is done before it runs.
        QMetaObject::invokeMethod(
            watched,
            [work = std::move(waiting)] {
                for (const std::function<void()> &then : work)
                    then();
            },
            Qt::QueuedConnection);
        setParent(nullptr);
        deleteLater();
        return false;
    }
};

} // namespace

TOneHelperThread::TOneHelperThread() : usual_(QThreadPool::globalInstance()->maxThreadCount()) {
    QThreadPool::globalInstance()->setMaxThreadCount(1);
}

void TOneHelperThread::UntilFirstFrame(QWidget *window) const {
    AfterFirstFrame(window, [usual = usual_] { QThreadPool::globalInstance()->setMaxThreadCount(usual); });
}

void AfterFirstFrame(QWidget *window, std::function<void()> then) {
    // Already on the screen: nothing to wait for.
    if (window->isVisible() && window->windowHandle() && window->windowHandle()->isExposed()) {
        QMetaObject::invokeMethod(window, std::move(then), Qt::QueuedConnection);
        return;
    }
    auto *watch = window->findChild<TFirstFrameWatch *>(QStringLiteral("FirstFrameWatch"), Qt::FindDirectChildrenOnly);
    if (!watch)
        watch = new TFirstFrameWatch(window);
    watch->waiting.append(std::move(then));
}
