// The window-system surface: everything the hover detector and the demo
// window ask of their windowing platform. Backends (qt/, win32/, scripted/)
// implement it; nothing above this header knows which one is in use.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace mouseover::platform {

// Names one native window, unique while that window exists.
using Handle = std::uint32_t;
inline constexpr Handle kNoWindow = 0;

// Screen pixels.
struct Point {
    std::int32_t x = 0;
    std::int32_t y = 0;
};

// One member of a window's control collection. Either property may fail to
// read; a control without a native window of its own (a label) never has one.
class Control {
public:
    virtual ~Control() = default;
    virtual std::optional<Handle> hWnd() const = 0;
    virtual std::optional<std::u16string> Name() const = 0;
};

class ControlCollection {
public:
    virtual ~ControlCollection() = default;
    virtual std::optional<std::int32_t> Count() const = 0;
    // Zero-based; nullptr when the control cannot be obtained.
    virtual const Control* Item(std::int16_t index) const = 0;
};

// The generic window type. It is not a member of its own collection.
class Form {
public:
    virtual ~Form() = default;
    // nullptr when the collection cannot be fetched (for instance once the
    // window is gone).
    virtual const ControlCollection* Controls() const = 0;
};

// What the polling loop needs from the window system.
class WindowSystem {
public:
    virtual ~WindowSystem() = default;

    // Both are bound on their first call. A call that cannot be bound or
    // fails leaves `point` as it was, or returns nullopt.
    virtual bool GetCursorPos(Point& point) = 0;
    // The deepest native window containing the point, kNoWindow for none.
    // Windowless controls are never returned: the window drawing them is.
    virtual std::optional<Handle> WindowFromPoint(std::int32_t x, std::int32_t y) = 0;

    // Local time of day in seconds; restarts at 0 at midnight.
    virtual float SecondsSinceMidnight() = 0;

    // Runs the handlers of every pending message, which may re-enter the
    // caller (and this function). With nothing pending it may block until a
    // message arrives, but never longer than `timeLeft`.
    virtual void PumpPendingEvents(std::chrono::microseconds timeLeft) = 0;
};

// The demo window's controls are described as data; each backend turns the
// description into real controls. Positions and sizes are in twips
// (1/1440 inch) relative to the client area.
enum class ControlKind { CommandButton, TextBox, CheckBox, PictureBox, Label };

struct ControlDescription {
    ControlKind kind;
    std::u16string_view name;
    int left;
    int top;
    int width;
    int height;
    int tabIndex;
    std::u16string_view text;  // caption or initial text
    bool multiLine = false;
    bool horizontalScrollBar = false;  // multi-line text boxes only; no wrapping then
    std::string_view image = {};       // picture boxes: a file name under app/resources
};

struct FormDescription {
    std::u16string_view caption;
    int clientWidth;  // twips
    int clientHeight;
    std::span<const ControlDescription> controls;  // in stored order
    std::string_view icon;                         // a file name under app/resources
};

class Window;

// A window's handlers, called on the GUI thread.
class FormEvents {
public:
    virtual void Load(Window& self) = 0;
    // The window closes whatever the handler does.
    virtual void Unload() = 0;
    virtual void Click(std::u16string_view control) = 0;

protected:
    ~FormEvents() = default;
};

// A live window built from a FormDescription. Text boxes read back with CR LF
// line ends, whatever the toolkit stores.
class Window : public Form {
public:
    virtual std::u16string Text(std::u16string_view control) const = 0;
    virtual void SetText(std::u16string_view control, std::u16string_view text) = 0;
    // SetText(control, Text(control) + text), in time that does not grow with
    // the text already there.
    virtual void AppendText(std::u16string_view control, std::u16string_view text) = 0;
};

class Runtime : public WindowSystem {
public:
    // Creates the start-up window, runs its Load handler, shows it centred,
    // and handles messages until it has been unloaded and no handler is still
    // running. Returns the program's exit code.
    virtual int Run(const FormDescription& form, FormEvents& events) = 0;
};

// Defined by the backend the program is linked with. Returns nullptr, after
// saying why on standard error, when no window system can be reached.
std::unique_ptr<Runtime> OpenRuntime(int argc, char** argv);

}  // namespace mouseover::platform
