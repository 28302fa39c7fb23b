// The demo program's window over Win32, built from its description: a
// top-level window whose controls are real child windows (BUTTON push
// buttons and check box, EDIT text boxes, a picture box window of its own
// drawing a GIF resource decoded by GDI+), and STATIC labels, which the hit
// test sees through and no control owns, all in one font scaled to the
// screen's DPI; Tab leaves a multi-line text box as it leaves every other
// control, and Escape in one closes nothing.
//
// Images and icons named by a description are resources of the program,
// named after their file in upper case (mouseover_add_program_resources).
// What the tests and the probe must know of the window is here.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime.h"

namespace mouseover::app::win32 {

// Window classes, for finding the windows from outside the program.
inline constexpr wchar_t kFormClassName[] = L"MouseOverTestForm";
inline constexpr wchar_t kPictureBoxClassName[] = L"MouseOverTestPictureBox";

// The font of the window's labels and controls at `dpi` dots per inch: small
// enough that each label's whole text fits its box. The caller deletes it.
HFONT CreateFormFont(int dpi);

// Once a program, before the first window: false, with GetLastError's
// reason, when they cannot be registered.
bool RegisterFormClasses();

class FormControl;

// The start-up window and its control collection.
class FormWindow final : public Window, private platform::ControlCollection {
public:
    FormWindow(const FormDescription& description, FormEvents& events);
    ~FormWindow() override;

    FormWindow(const FormWindow&) = delete;
    FormWindow& operator=(const FormWindow&) = delete;

    HWND handle() const { return window_; }
    bool destroyed() const { return destroyed_; }
    void Show();

    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    const platform::ControlCollection* Controls() const override
    {
        return destroyed_ ? nullptr : this;
    }
    std::u16string Text(std::u16string_view control) const override;
    void SetText(std::u16string_view control, std::u16string_view text) override;
    void AppendText(std::u16string_view control, std::u16string_view text) override;

private:
    std::optional<std::int32_t> Count() const override
    {
        return static_cast<std::int32_t>(controls_.size());
    }
    const platform::Control* Item(std::int16_t index) const override;

    LRESULT HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void CreateControl(FormControl& control);
    void RestoreFocus();
    FormControl* Find(std::u16string_view name) const;

    FormEvents& events_;
    HWND window_ = nullptr;
    bool destroyed_ = false;
    HFONT font_ = nullptr;
    HICON bigIcon_ = nullptr;
    HICON smallIcon_ = nullptr;
    HWND lastFocus_ = nullptr;
    std::vector<std::unique_ptr<FormControl>> controls_;  // in stored order
};

}  // namespace mouseover::app::win32
