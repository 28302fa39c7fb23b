// A window of its own, watched by the hover detector: the status line names
// the control under the pointer, and standard output logs each event.
#include <mouseover/detector/clsMouseOver.h>
#include <mouseover/platform/qt/qt.h>

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <cstdio>

namespace {

class StatusLine final : public mouseover::detector::clsMouseOverEvents {
public:
    explicit StatusLine(QLabel& status) : status_(status) {}

    void MouseOver(std::u16string& name) override
    {
        status_.setText(QStringLiteral("Under the pointer: ") + QString::fromStdU16String(name));
        Log("MouseOver", name);
    }
    void MouseExit(std::u16string& name) override
    {
        status_.setText(QStringLiteral("Under the pointer: nothing"));
        Log("MouseExit", name);
    }

private:
    static void Log(const char* event, const std::u16string& name)
    {
        std::printf("%s: %s\n", event, qPrintable(QString::fromStdU16String(name)));
        std::fflush(stdout);
    }

    QLabel& status_;
};

// A control is a widget with an objectName.
template <typename Widget>
Widget* Place(Widget* widget, const char* name, int x, int y, int width, int height)
{
    widget->setObjectName(QString::fromLatin1(name));
    widget->setGeometry(x, y, width, height);
    return widget;
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("MouseOver Qt example"));
    window.setFixedSize(320, 220);
    Place(new QPushButton(QStringLiteral("Greet"), &window), "greetButton", 10, 10, 140, 30);
    Place(new QLineEdit(QStringLiteral("Your name"), &window), "nameEdit", 10, 50, 140, 30);
    auto* options =
        Place(new QGroupBox(QStringLiteral("Options"), &window), "optionsGroup", 170, 10, 140, 110);
    Place(new QCheckBox(QStringLiteral("Loud"), options), "loudCheck", 10, 30, 120, 30);
    Place(new QLabel(QStringLiteral("Labels are never named."), &window), "hintLabel", 10, 90, 140,
          30);
    auto* status = new QLabel(QStringLiteral("Under the pointer: nothing"), &window);
    status->setGeometry(10, 180, 300, 30);  // no name: not a control
    window.show();

    mouseover::platform::qt::QtWindowSystem windowSystem;
    mouseover::platform::qt::QtForm form(window);
    const auto detector = mouseover::detector::clsMouseOver::Create(windowSystem);
    StatusLine statusLine(*status);
    detector->Connect(&statusLine);
    // Polling runs in a slot of the program's own event loop, which it keeps
    // pumping, until the window closes.
    QTimer::singleShot(0, [&] { detector->StartPolling(form, 100); });
    QObject::connect(&application, &QApplication::lastWindowClosed, [&] { detector->StopTimer(); });
    return application.exec();
}
