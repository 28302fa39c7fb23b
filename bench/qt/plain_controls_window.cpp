// The second yardstick: the demo window's eight controls, at its size and
// positions at 96 DPI, written as plain Qt would have them; no detector, no
// font fitted to the labels, no native windows.
#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QWidget>

namespace {

QLabel* WrappedLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    return label;
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Plain controls"));
    window.resize(433, 512);
    (new QFrame(&window))->setGeometry(253, 318, 103, 103);
    (new QCheckBox(QStringLiteral("Check1"), &window))->setGeometry(253, 279, 160, 18);
    (new QLineEdit(QStringLiteral("Text1"), &window))->setGeometry(253, 219, 160, 33);
    (new QPlainTextEdit(&window))->setGeometry(12, 17, 212, 477);
    (new QPushButton(QStringLiteral("Stop Polling"), &window))->setGeometry(253, 448, 160, 43);
    (new QPushButton(QStringLiteral("Start Polling"), &window))->setGeometry(253, 18, 160, 43);
    WrappedLabel(QStringLiteral("At presentwe only detect mouseover and mouseexit from certain "
                                "types of controls, but you should find it usefull all the same."),
                 &window)
        ->setGeometry(253, 132, 160, 58);
    WrappedLabel(QStringLiteral("Press the start polling button then move the mouse arround this "
                                "form."),
                 &window)
        ->setGeometry(253, 80, 160, 47);
    window.show();
    return application.exec();
}
