// The window at the scale of the desktop it runs on (96 DPI here; the same
// tests run again at 144 and 192): every label's text fits its box, and the
// framed controls show their frames whole.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <cmath>
#include <string>
#include <vector>

#include "desktops/matrix.h"
#include "support/gui_session.h"

namespace mouseover::qt_testing {
namespace {

DESKTOP_TEST(AtThisScale, EveryLabelShowsItsWholeText, Needs(kXServer),
             ChangesWith(kWindowManager | kScale))
{
    GuiSession::Run([](GuiSession& s) {
        for (const std::string name : {"Label1", "Label2"}) {
            SCOPED_TRACE(name);
            int needed = 0, height = 0, lineHeight = 0;
            s.OnGui([&] {
                QLabel* label = nullptr;
                for (QWidget* top : QApplication::topLevelWidgets()) {
                    if (!label) label = top->findChild<QLabel*>(QString::fromStdString(name));
                }
                // The label's own measure of its wrapped text at its width.
                needed = label->heightForWidth(label->width());
                height = label->height();
                lineHeight = label->fontMetrics().height();
            });
            EXPECT_GT(needed, 2 * lineHeight) << "the text wraps onto three lines or more";
            EXPECT_LE(needed, height) << "the last line is cut";
        }
    });
}

// How many of the edge's pixels differ from those a line's width further in:
// an edge left undrawn continues whatever lies inside it.
struct Edge {
    const char* side;
    ScreenRect line;
    ScreenRect inside;
};

// `line`: the frame line's width in screen pixels.
std::vector<Edge> EdgesOf(const ScreenRect& r, int line)
{
    // The corners are left out: frames may round them.
    const int c = 2 * line, w = r.width - 2 * c, h = r.height - 2 * c;
    const int right = r.left + r.width - 1, bottom = r.top + r.height - 1;
    return {
        {"top", {r.left + c, r.top, w, 1}, {r.left + c, r.top + line, w, 1}},
        {"bottom", {r.left + c, bottom, w, 1}, {r.left + c, bottom - line, w, 1}},
        {"left", {r.left, r.top + c, 1, h}, {r.left + line, r.top + c, 1, h}},
        {"right", {right, r.top + c, 1, h}, {right - line, r.top + c, 1, h}},
    };
}

std::size_t DrawnPixels(XClient& user, const Edge& edge)
{
    const auto line = user.Pixels(edge.line);
    const auto inside = user.Pixels(edge.inside);
    std::size_t differing = 0;
    for (std::size_t i = 0; i < line.size() && i < inside.size(); ++i) {
        differing += line[i] != inside[i];
    }
    return differing;
}

DESKTOP_TEST(AtThisScale, FramedControlsShowTheirWholeFrame, Needs(kXServer),
             ChangesWith(kWindowManager | kScale))
{
    GuiSession::Run([](GuiSession& s) {
        int line = 1;
        s.OnGui([&] {
            line = static_cast<int>(
                std::ceil(QApplication::topLevelWidgets()[0]->devicePixelRatioF()));
        });
        for (const std::string name : {"txtEventLog", "Picture1"}) {
            const ScreenRect rect = s.RectOf(name);
            for (const Edge& edge : EdgesOf(rect, line)) {
                SCOPED_TRACE(name + " " + edge.side);
                const std::size_t pixels =
                    static_cast<std::size_t>(edge.line.width * edge.line.height);
                // Once the first paint has reached the screen.
                WaitUntil([&] { return DrawnPixels(s.user(), edge) * 10 >= pixels * 9; },
                          std::chrono::seconds(3));
                const std::size_t drawn = DrawnPixels(s.user(), edge);
                EXPECT_GE(drawn * 10, pixels * 9) << drawn << " of " << pixels << " drawn";
            }
        }
    });
}

}  // namespace
}  // namespace mouseover::qt_testing
