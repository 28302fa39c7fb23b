// Inside the Qt backend: what Qt tells the program's windows of the pointer,
// from the application's start (or the first QtWindowSystem made, where the
// library came later) until its end. On a platform where a client learns of
// the pointer only over its own windows (Wayland), it is all there is to
// know.
#pragma once

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QWindow>

namespace mouseover::platform::qt {

class PointerNews final : public QObject {
public:
    // The one of the program's application, which must exist.
    static PointerNews& Get();

    // The window the pointer last entered or moved over, until it left;
    // and where in it, in its coordinates.
    QWindow* window() const { return window_.data(); }
    QPointF point() const { return point_; }

protected:
    bool eventFilter(QObject* object, QEvent* event) override;

private:
    PointerNews();

    QPointer<QWindow> window_;
    QPointF point_;
};

}  // namespace mouseover::platform::qt
