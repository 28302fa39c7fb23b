// The demo program's runtime: the start-up window built from a description
// of its controls, its handlers, and the loop that runs it until it is
// unloaded. There is one runtime for each window system (qt/, win32/ and,
// for the tests, scripted/); the program and its window see only this
// header and the detector's.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "mouseover/platform/platform.h"

namespace mouseover::app {

// The demo window's controls are described as data; each runtime turns the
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
    std::string_view image = {};       // picture boxes: a file name under resources/
    // What a screen reader says for a control whose text is no caption: a
    // text box's text is its content, a picture has none.
    std::u16string_view accessibleName = {};
};

struct FormDescription {
    std::u16string_view caption;
    int clientWidth;  // twips
    int clientHeight;
    std::span<const ControlDescription> controls;  // in stored order
    std::string_view icon;                         // a file name under resources/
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
class Window : public platform::Form {
public:
    virtual std::u16string Text(std::u16string_view control) const = 0;
    virtual void SetText(std::u16string_view control, std::u16string_view text) = 0;
    // SetText(control, Text(control) + text), in time that does not grow with
    // the text already there.
    virtual void AppendText(std::u16string_view control, std::u16string_view text) = 0;
};

// The window system the program runs on, with its start-up window.
class Runtime {
public:
    virtual ~Runtime() = default;

    // What the window's detector polls.
    virtual platform::WindowSystem& windowSystem() = 0;

    // Creates the start-up window, runs its Load handler, shows it centred,
    // and handles messages until it has been unloaded and no handler is still
    // running. Returns the program's exit code.
    virtual int Run(const FormDescription& form, FormEvents& events) = 0;
};

// Defined by the runtime the program is linked with (qt/ or win32/).
// Returns nullptr, after saying why on standard error, when no window
// system can be reached.
std::unique_ptr<Runtime> OpenRuntime(int argc, char** argv);

}  // namespace mouseover::app
