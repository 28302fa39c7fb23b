#include "wayland/ground.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>

#include "desktops/matrix.h"
#include "utf8_ctype.h"

namespace mouseover::wayland_testing {

namespace {

HeadlessSway* compositor = nullptr;
VirtualPointer* hand = nullptr;

std::optional<QRect> ContentRect(const QJsonObject& node)
{
    if (node.value("app_id").toString() == QLatin1String(kAppId)) {
        // A view's rect is its container's; window_rect is the content within it.
        const QJsonObject outer = node.value("rect").toObject();
        const QJsonObject inner = node.value("window_rect").toObject();
        return QRect(outer.value("x").toInt() + inner.value("x").toInt(),
                     outer.value("y").toInt() + inner.value("y").toInt(),
                     inner.value("width").toInt(), inner.value("height").toInt());
    }
    for (const char* children : {"nodes", "floating_nodes"}) {
        for (const QJsonValue child : node.value(children).toArray()) {
            if (auto rect = ContentRect(child.toObject())) return rect;
        }
    }
    return std::nullopt;
}

}  // namespace

HeadlessSway& Compositor()
{
    return *compositor;
}

VirtualPointer& Hand()
{
    return *hand;
}

bool Crossings::eventFilter(QObject* object, QEvent* event)
{
    const std::string name = object->objectName().toStdString();
    if (event->type() == QEvent::Enter) events_.push_back("enter " + name);
    if (event->type() == QEvent::Leave) events_.push_back("leave " + name);
    return false;
}

bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds deadline)
{
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

QRect ShowAndPlace(QWidget& window)
{
    window.show();
    QRect content;
    // Sway's tree shows where the window goes before input finds it there.
    const bool inTree = WaitUntil([&] {
        if (window.windowHandle() == nullptr || !window.windowHandle()->isExposed()) return false;
        const auto tree = QJsonDocument::fromJson(
            QByteArray::fromStdString(Compositor().Ipc(IpcMessage::GetTree)));
        const auto rect = ContentRect(tree.object());
        if (!rect || rect->size() != window.size()) return false;
        content = *rect;
        return true;
    });
    if (!inTree) return {};
    // So the pointer goes over the window's own margin, clear of its
    // widgets, until Qt says it came and went.
    Hand().MoveTo({content.x() + 2, content.y() + 2});
    const bool reached = WaitUntil([&] { return window.underMouse(); });
    Hand().MoveTo(Away());
    if (!reached || !WaitUntil([&] { return !window.underMouse(); })) return {};
    return content;
}

LayoutPoint CentreOf(const QWidget& widget, const QRect& content)
{
    const QPoint centre = widget.mapTo(widget.window(), widget.rect().center());
    return {content.x() + centre.x(), content.y() + centre.y()};
}

LayoutPoint Away()
{
    const Output& output = Compositor().output();
    return {output.layoutWidth() - 5, output.layoutHeight() - 5};
}

}  // namespace mouseover::wayland_testing

namespace {

struct RuntimeFolder {
    std::string path = (std::filesystem::temp_directory_path() / "mouseover-qt-XXXXXX").string();
    RuntimeFolder()
    {
        if (mkdtemp(path.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    }
    ~RuntimeFolder() { std::filesystem::remove_all(path); }
};

int RunAll(int argc, char** argv)
{
    using namespace mouseover::wayland_testing;
    const Output output = Output::FromEnvironment();
    HeadlessSway sway(output,
                      std::string("for_window [app_id=\"") + kAppId + "\"] floating enable");
    compositor = &sway;
    // The seat has a pointer before Qt looks at it.
    auto pointer = std::make_unique<VirtualPointer>(sway.socket(), output.layoutWidth(),
                                                    output.layoutHeight());
    hand = pointer.get();
    pointer->MoveTo(Away());

    // Qt's client in a runtime folder of its own, on this compositor alone.
    const RuntimeFolder runtime;
    setenv("XDG_RUNTIME_DIR", runtime.path.c_str(), 1);
    setenv("WAYLAND_DISPLAY", sway.socket().c_str(), 1);
    setenv("QT_QPA_PLATFORM", "wayland", 1);
    // Qt's own decorations, where a compositor leaves them to it, would move
    // the content within the surface.
    setenv("QT_WAYLAND_DISABLE_WINDOWDECORATION", "1", 1);
    unsetenv("DISPLAY");
    unsetenv("QT_SCALE_FACTOR");
    unsetenv("QT_SCREEN_SCALE_FACTORS");

    // As the program does: no warning of Qt's where no locale is set.
    mouseover::app::qt::PreferUtf8CharacterType();
    int result = 1;
    {
        QApplication app(argc, argv);
        QGuiApplication::setDesktopFileName(QString::fromLatin1(kAppId));
        result = RUN_ALL_TESTS();
        // Qt 6.8's display, destroyed right after the last window, may wait
        // for its reading thread for ever: Qt has what came after first.
        WaitUntil([] { return false; }, std::chrono::milliseconds(200));
    }
    pointer.reset();
    hand = nullptr;
    compositor = nullptr;
    return result;
}

}  // namespace

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    mouseover::desktops::KeepToThisDesktop(argc, argv);
    if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
    try {
        return RunAll(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", argv[0], e.what());
        return 1;
    }
}
