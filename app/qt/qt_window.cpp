#include "qt_window.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QFrame>
#include <QGuiApplication>
#include <QIcon>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>
#include <cmath>
#include <limits>

namespace mouseover::app::qt {

namespace {

constexpr double kTwipsPerInch = 1440.0;
// The size the layout was drawn for, and the least we go down to.
constexpr double kLargestPointSize = 8.0;
constexpr double kSmallestPointSize = 6.0;

QString ToQString(std::u16string_view text)
{
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

// Images are compiled in as PNG, which needs no plugin to read, named after
// the file they were made from (mouseover_add_program_resources).
QString ResourceStem(std::string_view file)
{
    const QString name = QString::fromUtf8(file.data(), static_cast<qsizetype>(file.size()));
    return QStringLiteral(":/resources/") + name.left(name.lastIndexOf(QLatin1Char('.')));
}

// Read as PNG only: left to find the format itself, Qt would load every
// image plugin to ask each whether it reads the file.
QPixmap Png(const QString& path)
{
    QImageReader reader(path, "png");
    reader.setAutoDetectImageFormat(false);
    return QPixmap::fromImage(reader.read());
}

QPixmap Picture(std::string_view file)
{
    return Png(ResourceStem(file) + QStringLiteral(".png"));
}

// An icon's images, one per size.
QIcon Icon(std::string_view file)
{
    QIcon icon;
    for (const int size : {16, 32}) {
        icon.addPixmap(Png(ResourceStem(file) + QStringLiteral("-%1.png").arg(size)));
    }
    return icon;
}

// The toolkit stores LF; the surface speaks CR LF.
QString ToStored(std::u16string_view text)
{
    QString stored = ToQString(text);
    stored.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return stored;
}

std::u16string FromStored(QString text)
{
    text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return text.toStdU16String();
}

// A frame showing a picture from its top left corner. Not a QLabel: labels
// are windowless, a picture box has a window of its own.
class PictureBox final : public QFrame {
public:
    PictureBox(QPixmap picture, QWidget* parent) : QFrame(parent), picture_(std::move(picture))
    {
        setFrameStyle(QFrame::Panel | QFrame::Sunken);
        // A picture box takes the focus, from the keyboard and from clicks.
        setFocusPolicy(Qt::StrongFocus);
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QFrame::paintEvent(event);
        QPainter(this).drawPixmap(contentsRect().topLeft(), picture_);
    }

private:
    QPixmap picture_;
};

// `pictureScale`: the screen's pixels per pixel of a picture drawn for 96 DPI.
QWidget* MakeWidget(const ControlDescription& c, QWidget* parent, double pictureScale)
{
    const QString text = ToQString(c.text);
    switch (c.kind) {
        case ControlKind::CommandButton:
            return new QPushButton(text, parent);
        case ControlKind::CheckBox:
            return new QCheckBox(text, parent);
        case ControlKind::TextBox: {
            if (c.multiLine) {
                auto* edit = new QPlainTextEdit(parent);
                edit->setPlainText(ToStored(c.text));
                // As in any text box of the platform's, Tab moves on.
                edit->setTabChangesFocus(true);
                if (c.horizontalScrollBar) {
                    edit->setLineWrapMode(QPlainTextEdit::NoWrap);
                    edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
                    edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
                }
                return edit;
            }
            auto* line = new QLineEdit(text, parent);
            // Qt's default keeps only the first 32,767 characters of a paste.
            line->setMaxLength(std::numeric_limits<int>::max());
            return line;
        }
        case ControlKind::PictureBox: {
            QPixmap image = c.image.empty() ? QPixmap() : Picture(c.image);
            if (pictureScale != 1.0 && !image.isNull()) {
                image = image.scaled(image.size() * pictureScale, Qt::KeepAspectRatio,
                                     Qt::SmoothTransformation);
            }
            return new PictureBox(std::move(image), parent);
        }
        case ControlKind::Label: {
            auto* label = new QLabel(text, parent);
            label->setWordWrap(true);
            label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            return label;
        }
    }
    return nullptr;
}

// Left to Qt, a top-level QWidget is a filler and a QFrame a frame: screen
// readers then say no window and no picture.
QAccessibleInterface* AccessibleRole(const QString& /*key*/, QObject* object)
{
    if (auto* window = dynamic_cast<QtWindow*>(object)) {
        return new QAccessibleWidget(window, QAccessible::Window);
    }
    if (auto* picture = dynamic_cast<PictureBox*>(object)) {
        return new QAccessibleWidget(picture, QAccessible::Graphic);
    }
    return nullptr;
}

struct LabelBox {
    QString text;
    QSize size;
};

// Fonts differ from desktop to desktop; the labels' boxes do not. The
// largest size at which every label's whole text fits, as a label measures
// its wrapped text.
QFont FontThatFits(QFont font, const std::vector<LabelBox>& labels)
{
    for (double points = kLargestPointSize; points > kSmallestPointSize; points -= 0.5) {
        font.setPointSizeF(points);
        const QFontMetrics metrics(font);
        const bool fits = std::all_of(labels.begin(), labels.end(), [&](const LabelBox& label) {
            const QRect needed =
                metrics.boundingRect(QRect(QPoint(0, 0), QSize(label.size.width(), 1 << 20)),
                                     Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, label.text);
            return needed.height() <= label.size.height();
        });
        if (fits) return font;
    }
    font.setPointSizeF(kSmallestPointSize);
    return font;
}

}  // namespace

QtWindow::QtWindow(const FormDescription& form, FormEvents& events, std::function<void()> unloaded)
    : events_(events), onUnloaded_(std::move(unloaded))
{
    static const bool roles = (QAccessible::installFactory(&AccessibleRole), true);
    static_cast<void>(roles);
    setWindowTitle(ToQString(form.caption));
    if (!form.icon.empty()) setWindowIcon(Icon(form.icon));

    const QScreen* screen = QGuiApplication::primaryScreen();
    const double perTwipX = screen->logicalDotsPerInchX() / kTwipsPerInch;
    const double perTwipY = screen->logicalDotsPerInchY() / kTwipsPerInch;
    const auto x = [perTwipX](int twips) {
        return static_cast<int>(std::lround(twips * perTwipX));
    };
    const auto y = [perTwipY](int twips) {
        return static_cast<int>(std::lround(twips * perTwipY));
    };
    resize(x(form.clientWidth), y(form.clientHeight));

    std::vector<LabelBox> labels;
    for (const ControlDescription& c : form.controls) {
        if (c.kind == ControlKind::Label)
            labels.push_back({ToQString(c.text), {x(c.width), y(c.height)}});
    }
    setFont(FontThatFits(font(), labels));

    std::vector<std::pair<int, QWidget*>> tabOrder;
    const double pictureScale = screen->logicalDotsPerInchX() / 96.0;
    for (const ControlDescription& c : form.controls) {
        QWidget* widget = MakeWidget(c, this, pictureScale);
        widget->setObjectName(ToQString(c.name));
        // A caption names its control by itself, and stays its name when it changes.
        if (!c.accessibleName.empty()) widget->setAccessibleName(ToQString(c.accessibleName));
        widget->setGeometry(x(c.left), y(c.top), x(c.width), y(c.height));
        tabOrder.emplace_back(c.tabIndex, widget);
        if (c.kind == ControlKind::CommandButton) {
            const std::u16string name(c.name);
            connect(static_cast<QPushButton*>(widget), &QPushButton::clicked, this,
                    [this, name] { events_.Click(name); });
        }
    }

    std::stable_sort(tabOrder.begin(), tabOrder.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    QWidget* previous = nullptr;
    for (const auto& [index, widget] : tabOrder) {
        if (widget->focusPolicy() == Qt::NoFocus) continue;
        if (previous == nullptr) {
            widget->setFocus();
        } else {
            setTabOrder(previous, widget);
        }
        previous = widget;
    }
    form_ = std::make_unique<platform::qt::QtForm>(*this);
}

QtWindow::~QtWindow() = default;

void QtWindow::ShowCentred()
{
    setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size(),
                                    QGuiApplication::primaryScreen()->availableGeometry()));
    show();
}

const platform::ControlCollection* QtWindow::Controls() const
{
    return form_->Controls();
}

void QtWindow::closeEvent(QCloseEvent* event)
{
    // Closing always succeeds; a second close of a closed window is no unload.
    event->accept();
    if (unloaded_) return;
    unloaded_ = true;
    events_.Unload();
    if (onUnloaded_) onUnloaded_();
}

QWidget* QtWindow::Find(std::u16string_view name) const
{
    return findChild<QWidget*>(ToQString(name), Qt::FindDirectChildrenOnly);
}

std::u16string QtWindow::Text(std::u16string_view control) const
{
    QWidget* widget = Find(control);
    if (auto* edit = qobject_cast<QPlainTextEdit*>(widget)) return FromStored(edit->toPlainText());
    if (auto* line = qobject_cast<QLineEdit*>(widget)) return line->text().toStdU16String();
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        return button->text().toStdU16String();
    }
    if (auto* label = qobject_cast<QLabel*>(widget)) return label->text().toStdU16String();
    return {};
}

void QtWindow::SetText(std::u16string_view control, std::u16string_view text)
{
    QWidget* widget = Find(control);
    if (auto* edit = qobject_cast<QPlainTextEdit*>(widget)) {
        edit->setPlainText(ToStored(text));
    } else if (auto* line = qobject_cast<QLineEdit*>(widget)) {
        line->setText(ToQString(text));
    } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        button->setText(ToQString(text));
    } else if (auto* label = qobject_cast<QLabel*>(widget)) {
        label->setText(ToQString(text));
    }
}

void QtWindow::AppendText(std::u16string_view control, std::u16string_view text)
{
    if (auto* edit = qobject_cast<QPlainTextEdit*>(Find(control))) {
        // A line the program adds is no edit of the user's, for Undo to take
        // back. The document can leave an edit out of its undo history only by
        // clearing it, as the Win32 edit control does too.
        QTextDocument* document = edit->document();
        document->setUndoRedoEnabled(false);
        // A cursor of our own: the user's caret and selection stay where they are.
        QTextCursor end(document);
        end.movePosition(QTextCursor::End);
        end.insertText(ToStored(text));
        document->setUndoRedoEnabled(true);
        return;
    }
    SetText(control, Text(control) + std::u16string(text));
}

}  // namespace mouseover::app::qt
