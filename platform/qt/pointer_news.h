// Inside the Qt backend: what Qt tells the program's windows of the pointer,
// from the application's start (or the first QtWindowSystem made, where the
// library came later) until its end. On a platform where a client learns of
// the pointer only over its own windows (Wayland), it is all there is to
// know; an event-driven watcher hears each piece of it.
#pragma once

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QWindow>
#include <optional>
#include <vector>

#include "mouseover/platform/platform.h"
#include "screen.h"

namespace mouseover::platform::qt {

// The window of the program's the pointer was over, and where in it, in its
// coordinates; no window once it left them all.
struct PointerSample {
    QPointer<QWindow> window;
    QPointF point;

    // The point as the window maps it to global ones; false over no window.
    bool GlobalPoint(Point& global) const;
    // What of the program's lies at (x, y), one of those global points: only
    // that window can be.
    Spot SpotAt(std::int32_t x, std::int32_t y) const;
};

class PointerNews final : public QObject {
public:
    // Hears each piece of news as it comes, inside Qt's delivery of an event:
    // it may only take note.
    class Listener {
    public:
        virtual void Heard(const PointerSample& now) = 0;

    protected:
        ~Listener() = default;
    };

    // The one of the program's application, which must exist.
    static PointerNews& Get();

    const PointerSample& now() const { return now_; }
    void Listen(Listener& listener);
    void StopListening(Listener& listener);

protected:
    bool eventFilter(QObject* object, QEvent* event) override;

private:
    PointerNews();
    void Tell(QWindow* window, std::optional<QPointF> point);

    PointerSample now_;
    std::vector<Listener*> listeners_;
};

}  // namespace mouseover::platform::qt
