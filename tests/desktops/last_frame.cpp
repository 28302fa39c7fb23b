#include "desktops/last_frame.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QWidget>
#include <QWindow>
#include <chrono>
#include <thread>

namespace mouseover::desktops {

// Each paint commits a frame, and Qt asks the window to update only once no
// frame of it waits for the compositor's answer: an update that paints
// nothing comes after the last answer.
void LetTheLastFrameCome(QWidget& window)
{
    QWindow* handle = window.windowHandle();
    if (handle == nullptr || !handle->isExposed()) return;
    struct Frames : QObject {
        bool asked = false;
        bool painted = false;
        bool eventFilter(QObject*, QEvent* event) override
        {
            asked = asked || event->type() == QEvent::UpdateRequest;
            painted = painted || event->type() == QEvent::Paint;
            return false;
        }
    } frames;
    QCoreApplication::instance()->installEventFilter(&frames);
    for (int update = 0; update < 10; ++update) {
        frames.asked = frames.painted = false;
        handle->requestUpdate();
        QElapsedTimer waited;
        waited.start();
        while (!frames.asked && waited.elapsed() < 1000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        if (!frames.asked || !frames.painted) break;
    }
    QCoreApplication::instance()->removeEventFilter(&frames);
}

}  // namespace mouseover::desktops
