// The start-up benchmark's yardstick: the least a Qt program does to show a
// window of the demo window's size.
#include <QApplication>
#include <QWidget>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Minimal window"));
    window.resize(433, 512);
    window.show();
    return application.exec();
}
