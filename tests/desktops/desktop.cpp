#include "desktops/desktop.h"

#include <unistd.h>

#include <QApplication>
#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>
#include <QWidget>
#include <QWindow>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <map>
#include <stdexcept>
#include <thread>

#include "mouseover/platform/qt/qt.h"
#if MOUSEOVER_DESKTOPS_MUTTER
#include "desktops/headless_mutter.h"
#endif
#if MOUSEOVER_DESKTOPS_SWAY
#include "desktops/headless_sway.h"
#include "desktops/virtual_pointer.h"
#endif
#include "desktops/own_folder.h"
#include "desktops/private_xvfb.h"
#include "widgets.h"

namespace mouseover::qt_testing {

namespace {

Desktop* theDesktop = nullptr;

#if MOUSEOVER_DESKTOPS_SWAY
// The window of `window.process` (this one's if 0) named `window.title`,
// in sway's tree.
std::optional<QJsonObject> Find(const wayland_testing::HeadlessSway& sway, const WindowId& window)
{
    const QJsonDocument tree = QJsonDocument::fromJson(
        QByteArray::fromStdString(sway.Ipc(wayland_testing::IpcMessage::GetTree)));
    std::vector<QJsonObject> pending{tree.object()};
    const int process = window.process != 0 ? window.process : getpid();
    while (!pending.empty()) {
        const QJsonObject node = pending.back();
        pending.pop_back();
        if (node[QStringLiteral("pid")].toInt() == process &&
            node[QStringLiteral("name")].toString().toStdString() == window.title) {
            return node;
        }
        for (const char* key : {"nodes", "floating_nodes"}) {
            for (const QJsonValue child : node[QLatin1String(key)].toArray()) {
                pending.push_back(child.toObject());
            }
        }
    }
    return std::nullopt;
}

#endif

class XDesktop final : public Desktop {
public:
    XDesktop() : user_(std::make_unique<x11_testing::XClient>()) {}

    void MovePointer(ScreenPoint p) override { user_->MovePointer(p); }
    bool MovePointerInHalves(ScreenPoint) override { return false; }
    void Click(ScreenPoint p) override { user_->Click(p); }
    void Press() override { user_->Button(true); }
    void Release() override { user_->Button(false); }
    std::optional<ScreenRect> ContentOf(const WindowId& window) override
    {
        return user_->RectOf(window.x);
    }
    double PointsPerPixel(double ratio) const override { return ratio; }
    void RequestClose(const WindowId& window) override { user_->RequestClose(window.x); }
    pid_t ServerPid() const override { return display_.pid(); }
    x11_testing::XClient* x() override { return user_.get(); }
    void Unplug() override {}
    void Plug() override {}

private:
    x11_testing::PrivateDisplay display_;
    std::unique_ptr<x11_testing::XClient> user_;
};

#if MOUSEOVER_DESKTOPS_SWAY
// Sway floats every window, centred on its one output.
class SwayDesktop final : public Desktop {
public:
    SwayDesktop()
        : sway_(wayland_testing::Output::FromEnvironment(),
                "for_window [title=\".*\"] floating enable"),
          runtimeDir_("mouseover-runtime")
    {
        setenv("WAYLAND_DISPLAY", sway_.socket().c_str(), 1);
        setenv("XDG_RUNTIME_DIR", runtimeDir_.path().c_str(), 1);
        setenv("QT_QPA_PLATFORM", "wayland", 1);
        unsetenv("DISPLAY");
        Plug();
    }
    ~SwayDesktop() override { hand_.reset(); }

    void MovePointer(ScreenPoint p) override { hand_->MoveTo({p.x, p.y}); }
    bool MovePointerInHalves(ScreenPoint halves) override
    {
        hand_->MoveToHalves({halves.x, halves.y});
        return true;
    }
    void Click(ScreenPoint p) override { hand_->Click({p.x, p.y}); }
    void Press() override { hand_->Press(); }
    void Release() override { hand_->Release(); }
    std::optional<ScreenRect> ContentOf(const WindowId& window) override
    {
        return ContentIn(sway_, window);
    }
    double PointsPerPixel(double) const override { return 1.0; }
    void RequestClose(const WindowId& window) override
    {
        if (const std::optional<QJsonObject> node = Find(sway_, window)) {
            const auto id = static_cast<long long>((*node)[QStringLiteral("id")].toDouble());
            sway_.Ipc(wayland_testing::IpcMessage::RunCommand,
                      "[con_id=" + std::to_string(id) + "] kill");
        }
    }
    pid_t ServerPid() const override { return sway_.pid(); }
    x11_testing::XClient* x() override { return nullptr; }
    void Unplug() override { hand_.reset(); }
    void Plug() override
    {
        const wayland_testing::Output& output = sway_.output();
        hand_ = std::make_unique<wayland_testing::VirtualPointer>(
            sway_.socket(), output.layoutWidth(), output.layoutHeight());
    }

private:
    wayland_testing::HeadlessSway sway_;
    desktops::OwnFolder runtimeDir_;
    std::unique_ptr<wayland_testing::VirtualPointer> hand_;
};

#endif

#if MOUSEOVER_DESKTOPS_MUTTER
// Mutter tells no client where it put a window: a window of this process's
// is found by the pointer, going over the screen until the backend's hit
// test finds the window under it, and where in it.
class MutterDesktop final : public Desktop {
public:
    MutterDesktop() : mutter_(1024, 768), runtimeDir_("mouseover-runtime")
    {
        setenv("WAYLAND_DISPLAY", mutter_.socket().c_str(), 1);
        setenv("XDG_RUNTIME_DIR", runtimeDir_.path().c_str(), 1);
        setenv("QT_QPA_PLATFORM", "wayland", 1);
        unsetenv("DISPLAY");
    }

    void MovePointer(ScreenPoint p) override
    {
        mutter_.MoveTo(p.x, p.y);
        at_ = p;
    }
    // A window's place is found by the pointer, to a whole point only.
    bool MovePointerInHalves(ScreenPoint) override { return false; }
    void Click(ScreenPoint p) override
    {
        MovePointer(p);
        Press();
        Release();
    }
    void Press() override { mutter_.Button(true); }
    void Release() override { mutter_.Button(false); }
    std::optional<ScreenRect> ContentOf(const WindowId& window) override
    {
        if (window.process != 0) return std::nullopt;
        const auto found = origins_.find(window.widget);
        if (found != origins_.end()) return found->second;
        const ScreenPoint before = at_;
        std::optional<ScreenRect> content;
        // Every window of the tests' is larger than a step.
        for (int y = 50; y < mutter_.height() && !content; y += 100) {
            for (int x = 50; x < mutter_.width() && !content; x += 100) {
                MovePointer({x, y});
                content = Probe(window.widget, {x, y});
            }
        }
        MovePointer(before);
        if (content) {
            origins_[window.widget] = *content;
            // Qt hears of the sweep late: once it has heard of the pointer
            // back where it was, no news of the sweep is still to come and
            // taken for the caller's own moves.
            const bool inside = QRect(content->left, content->top, content->width, content->height)
                                    .contains(before.x, before.y);
            const QPoint back(before.x - content->left, before.y - content->top);
            const auto heardBack = [&] {
                const std::optional<QRect> heard = Heard(window.widget);
                return inside ? heard && heard->topLeft() == back : !heard;
            };
            for (int attempt = 0; attempt < 100 && !heardBack(); ++attempt) {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        }
        return content;
    }
    double PointsPerPixel(double) const override { return 1.0; }
    void RequestClose(const WindowId& window) override
    {
        OnGuiThread([&] {
            for (QWidget* top : QApplication::topLevelWidgets()) {
                if (top->windowTitle().toStdString() == window.title) top->close();
            }
        });
    }
    pid_t ServerPid() const override { return mutter_.pid(); }
    x11_testing::XClient* x() override { return nullptr; }
    void Unplug() override {}
    void Plug() override {}

private:
    static void OnGuiThread(const std::function<void()>& f)
    {
        if (QThread::currentThread() == qApp->thread()) {
            f();
        } else {
            QMetaObject::invokeMethod(qApp, f, Qt::BlockingQueuedConnection);
        }
    }

    // Where the window's content lies, if the pointer at `at` is over it.
    std::optional<ScreenRect> Probe(std::uint32_t widget, ScreenPoint at)
    {
        // The pointer's motion reaches the window some time after the call.
        for (int attempt = 0; attempt < 10; ++attempt) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            if (const std::optional<QRect> heard = Heard(widget)) {
                return ScreenRect{at.x - heard->x(), at.y - heard->y(), heard->width(),
                                  heard->height()};
            }
        }
        return std::nullopt;
    }

    static QWidget* TopOf(std::uint32_t widget)
    {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (platform::qt::HandleOf(*top) == widget && top->isVisible()) return top;
        }
        return nullptr;
    }

    // Where in the window Qt last heard the pointer, as the backend's hit
    // test has it, and the window's size; none if not over it or one of its
    // children.
    static std::optional<QRect> Heard(std::uint32_t widget)
    {
        std::optional<QRect> local;
        OnGuiThread([&] {
            QCoreApplication::processEvents();
            static platform::qt::QtWindowSystem* system = new platform::qt::QtWindowSystem;
            platform::Point p;
            QWidget* top = TopOf(widget);
            if (top == nullptr || !system->GetCursorPos(p)) return;
            const auto hit = system->WindowFromPoint(p.x, p.y);
            bool ours = hit == platform::qt::HandleOf(*top);
            for (QWidget* child : top->findChildren<QWidget*>()) {
                ours = ours || hit == platform::qt::HandleOf(*child);
            }
            if (ours) local = QRect(top->mapFromGlobal(QPoint(p.x, p.y)), top->size());
        });
        return local;
    }

    wayland_testing::HeadlessMutter mutter_;
    desktops::OwnFolder runtimeDir_;
    ScreenPoint at_;
    std::map<std::uint32_t, ScreenRect> origins_;  // by window
};

#endif

}  // namespace

#if MOUSEOVER_DESKTOPS_SWAY
std::optional<ScreenRect> ContentIn(const wayland_testing::HeadlessSway& sway,
                                    const WindowId& window)
{
    const std::optional<QJsonObject> node = Find(sway, window);
    if (!node || !(*node)[QStringLiteral("visible")].toBool()) return std::nullopt;
    const QJsonObject rect = (*node)[QStringLiteral("rect")].toObject();
    const QJsonObject inner = (*node)[QStringLiteral("window_rect")].toObject();
    const auto at = [](const QJsonObject& o, const char* key) {
        return o[QLatin1String(key)].toInt();
    };
    return ScreenRect{at(rect, "x") + at(inner, "x") + window.frameLeft,
                      at(rect, "y") + at(inner, "y") + window.frameTop, at(inner, "width"),
                      at(inner, "height")};
}

#endif

WindowId IdOf(QWidget& window)
{
    WindowId id;
    id.title = window.windowTitle().toStdString();
    if (!Desktop::Wayland()) {
        id.x = static_cast<x11_testing::XWindow>(window.winId());
    } else {
        id.widget = platform::qt::HandleOf(window);
        if (const QWindow* handle = window.windowHandle()) {
            id.frameLeft = handle->frameMargins().left();
            id.frameTop = handle->frameMargins().top();
        }
    }
    return id;
}

bool Desktop::Wayland()
{
    return Sway() || Mutter();
}

bool Desktop::Sway()
{
    const char* desktop = std::getenv("MOUSEOVER_TEST_DESKTOP");
    return desktop != nullptr && std::string(desktop) == "sway";
}

bool Desktop::Mutter()
{
    const char* desktop = std::getenv("MOUSEOVER_TEST_DESKTOP");
    return desktop != nullptr && std::string(desktop) == "mutter";
}

std::unique_ptr<Desktop> Desktop::Open()
{
    std::unique_ptr<Desktop> desktop;
    if (Sway()) {
#if MOUSEOVER_DESKTOPS_SWAY
        desktop = std::make_unique<SwayDesktop>();
#else
        throw std::runtime_error("the tests' desktops were built without sway");
#endif
    } else if (Mutter()) {
#if MOUSEOVER_DESKTOPS_MUTTER
        desktop = std::make_unique<MutterDesktop>();
#else
        throw std::runtime_error("the tests' desktops were built without mutter");
#endif
    } else {
        desktop = std::make_unique<XDesktop>();
    }
    theDesktop = desktop.get();
    return desktop;
}

Desktop& TheDesktop()
{
    if (theDesktop == nullptr) throw std::logic_error("no desktop: main opens it");
    return *theDesktop;
}

}  // namespace mouseover::qt_testing
