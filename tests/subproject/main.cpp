// Links the Qt backend; watches a window only where a display is named on
// the command line, which the check gives none.
#include <mouseover/platform/qt/watcher.h>

#include <QApplication>
#include <QWidget>

int main(int argc, char** argv)
{
    if (argc < 2) return 0;
    QApplication application(argc, argv);
    QWidget window;
    mouseover::platform::qt::QtHoverWatcher watcher(window);
    watcher.start();
    return 0;
}
