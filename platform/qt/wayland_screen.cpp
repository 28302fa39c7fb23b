#include <QWidget>
#include <QWindow>

#include "pointer_news.h"
#include "screen.h"

namespace mouseover::platform::qt {

namespace {

// A client learns of the pointer only over its own surfaces, and Qt tells
// each of its windows when the pointer enters, moves over and leaves it: the
// point is the pointer's place in the window of ours it is over, as that
// window maps its points to global ones, and only that window can be hit.
// Over another program's window, the desktop, or a frame Qt draws, there is
// nothing of ours. While a button is held the compositor keeps the pointer
// on the window it was pressed on, and that is what is reported.
class WaylandScreen final : public Screen {
public:
    explicit WaylandScreen(PointerNews& news) : news_(news) {}

    bool GetCursorPos(Point& point) override { return news_.now().GlobalPoint(point); }
    std::optional<Spot> WindowAt(std::int32_t x, std::int32_t y) override
    {
        return news_.now().SpotAt(x, y);
    }
    // Qt meets a lost compositor on its own.
    bool ConnectionLost() const override { return false; }

private:
    PointerNews& news_;
};

}  // namespace

std::unique_ptr<Screen> ConnectWayland(PointerNews& news)
{
    return std::make_unique<WaylandScreen>(news);
}

}  // namespace mouseover::platform::qt
