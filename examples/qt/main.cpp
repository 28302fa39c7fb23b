// A window of its own, watched by the hover detector: the status line names
// the control under the pointer, and standard output logs each event. A
// QtHoverWatcher on the program's own event loop hears of each change.
#include <mouseover/platform/qt/watcher.h>

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <cstdio>

namespace {

void Log(const char* event, const QString& name)
{
    std::printf("%s: %s\n", event, qPrintable(name));
    std::fflush(stdout);
}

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

    using mouseover::platform::qt::QtHoverWatcher;
    QtHoverWatcher watcher(window);
    QObject::connect(&watcher, &QtHoverWatcher::entered, status, [status](const QString& name) {
        status->setText(QStringLiteral("Under the pointer: ") + name);
        Log("MouseOver", name);
    });
    QObject::connect(&watcher, &QtHoverWatcher::left, status, [status](const QString& name) {
        status->setText(QStringLiteral("Under the pointer: nothing"));
        Log("MouseExit", name);
    });
    watcher.start();
    return application.exec();
}
