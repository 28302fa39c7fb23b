#include "form_window.h"

// windows.h first: the GDI+ and shell headers build on it.
#include <windows.h>

#include <gdiplus.h>
#include <shlwapi.h>

#include <algorithm>
#include <cstdint>
#include <cwchar>
#include <memory>
#include <string>
#include <vector>

#include "mouseover/platform/win32/win32.h"
#include "wide_text.h"

namespace mouseover::app::win32 {

using platform::win32::ToHandle;

namespace {

constexpr int kTwipsPerInch = 1440;
// Dialog keys send IDOK and IDCANCEL; no control may have those ids.
constexpr int kFirstControlId = 100;

std::u16string Utf16(std::wstring_view text)
{
    return {text.begin(), text.end()};
}

HINSTANCE ProgramInstance()
{
    return GetModuleHandleW(nullptr);
}

struct Dpi {
    int x;
    int y;
};

Dpi ScreenDpi()
{
    HDC screen = GetDC(nullptr);
    const Dpi dpi{GetDeviceCaps(screen, LOGPIXELSX), GetDeviceCaps(screen, LOGPIXELSY)};
    ReleaseDC(nullptr, screen);
    return dpi;
}

// An image resource decoded by GDI+, composed over `background` where the
// image is transparent. nullptr when there is no such resource or it does not
// decode.
HBITMAP LoadPicture(std::string_view file, COLORREF background)
{
    const std::wstring name = ResourceName(file);
    HRSRC found = FindResourceW(nullptr, name.c_str(), MAKEINTRESOURCEW(10) /* RT_RCDATA */);
    if (found == nullptr) return nullptr;
    HGLOBAL loaded = LoadResource(nullptr, found);
    const void* data = loaded != nullptr ? LockResource(loaded) : nullptr;
    if (data == nullptr) return nullptr;
    IStream* stream = SHCreateMemStream(static_cast<const BYTE*>(data),
                                        static_cast<UINT>(SizeofResource(nullptr, found)));
    if (stream == nullptr) return nullptr;

    HBITMAP picture = nullptr;
    Gdiplus::GpBitmap* bitmap = nullptr;
    if (Gdiplus::DllExports::GdipCreateBitmapFromStream(stream, &bitmap) == Gdiplus::Ok) {
        const Gdiplus::ARGB argb = 0xFF000000u | (GetRValue(background) << 16) |
                                   (GetGValue(background) << 8) | GetBValue(background);
        if (Gdiplus::DllExports::GdipCreateHBITMAPFromBitmap(bitmap, &picture, argb) !=
            Gdiplus::Ok) {
            picture = nullptr;
        }
        Gdiplus::DllExports::GdipDisposeImage(bitmap);
    }
    stream->Release();
    return picture;
}

// The range, page and position of each scroll bar a window has.
struct ScrollBars {
    SCROLLINFO bars[2];

    bool operator==(const ScrollBars& other) const
    {
        for (int i = 0; i < 2; ++i) {
            const SCROLLINFO& a = bars[i];
            const SCROLLINFO& b = other.bars[i];
            if (a.nMin != b.nMin || a.nMax != b.nMax || a.nPage != b.nPage || a.nPos != b.nPos) {
                return false;
            }
        }
        return true;
    }
};

ScrollBars ReadScrollBars(HWND window)
{
    ScrollBars read{};
    const auto style = static_cast<DWORD>(GetWindowLongW(window, GWL_STYLE));
    const int kinds[2] = {SB_HORZ, SB_VERT};
    const DWORD styles[2] = {WS_HSCROLL, WS_VSCROLL};
    for (int i = 0; i < 2; ++i) {
        read.bars[i].cbSize = sizeof read.bars[i];
        read.bars[i].fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
        if ((style & styles[i]) == 0 || !GetScrollInfo(window, kinds[i], &read.bars[i])) {
            read.bars[i] = SCROLLINFO{};
        }
    }
    return read;
}

}  // namespace

class FormControl final : public platform::Control {
public:
    FormControl(const ControlDescription& description, int index, RECT rect)
        : description(description),
          index(index),
          name(description.name),
          rect(rect),
          caption(description.text)
    {
    }
    ~FormControl() override
    {
        if (picture != nullptr) DeleteObject(picture);
    }

    std::optional<platform::Handle> hWnd() const override
    {
        if (window == nullptr) return std::nullopt;
        return ToHandle(window);
    }
    std::optional<std::u16string> Name() const override { return name; }

    const ControlDescription& description;
    const int index;
    const std::u16string name;
    const RECT rect;            // client pixels of the form
    HWND window = nullptr;      // none for a label
    HWND text = nullptr;        // a label's static, which draws it
    std::u16string caption;     // a label's text
    HBITMAP picture = nullptr;  // a picture box's image
};

namespace {

LRESULT CALLBACK PictureBoxProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(window, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    } else if (message == WM_PAINT) {
        const auto* control =
            reinterpret_cast<const FormControl*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(window, &paint);
        if (control != nullptr && control->picture != nullptr) {
            BITMAP size;
            GetObjectW(control->picture, sizeof size, &size);
            HDC source = CreateCompatibleDC(dc);
            HGDIOBJ previous = SelectObject(source, control->picture);
            BitBlt(dc, 0, 0, size.bmWidth, size.bmHeight, source, 0, 0, SRCCOPY);
            SelectObject(source, previous);
            DeleteDC(source);
        }
        EndPaint(window, &paint);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// A multi-line edit asks the dialog manager for every key; withholding Tab
// from it lets Tab and Shift+Tab move the focus on, as from any other control.
// Nor may tabbing in select its whole text, as the dialog manager does for an
// edit: the next key typed would replace the user's log.
// Nor may Escape reach it: in a dialog a multi-line edit takes Escape for the
// dialog's cancel and closes its parent, and with it the log. Escape in a text
// box does nothing, as it does in a single-line one.
// Subclassed by hand rather than through comctl32, whose SetWindowSubclass
// older versions export by ordinal only: the edit's own procedure is kept in
// its user data, which the EDIT class leaves to the program.
LRESULT CALLBACK MultiLineEditProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    const auto edit = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if ((message == WM_KEYDOWN || message == WM_CHAR) && wParam == VK_ESCAPE) return 0;
    if (message == WM_GETDLGCODE) {
        LRESULT code = CallWindowProcW(edit, window, message, wParam, lParam) & ~DLGC_HASSETSEL;
        const auto* key = reinterpret_cast<const MSG*>(lParam);
        if (key != nullptr && (key->message == WM_KEYDOWN || key->message == WM_CHAR) &&
            key->wParam == VK_TAB) {
            code &= ~static_cast<LRESULT>(DLGC_WANTALLKEYS | DLGC_WANTTAB);
        }
        return code;
    }
    return CallWindowProcW(edit, window, message, wParam, lParam);
}

void SubclassMultiLineEdit(HWND edit)
{
    SetWindowLongPtrW(edit, GWLP_USERDATA, GetWindowLongPtrW(edit, GWLP_WNDPROC));
    SetWindowLongPtrW(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&MultiLineEditProcedure));
}

// The start-up window and its control collection.

}  // namespace

FormWindow::FormWindow(const FormDescription& description, FormEvents& events) : events_(events)
{
    const Dpi dpi = ScreenDpi();
    font_ = CreateFormFont(dpi.y);
    if (font_ == nullptr) font_ = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    const auto pixelsX = [&](int twips) { return MulDiv(twips, dpi.x, kTwipsPerInch); };
    const auto pixelsY = [&](int twips) { return MulDiv(twips, dpi.y, kTwipsPerInch); };

    const DWORD style = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
    RECT frame{0, 0, pixelsX(description.clientWidth), pixelsY(description.clientHeight)};
    AdjustWindowRectEx(&frame, style, FALSE, 0);
    const int width = frame.right - frame.left;
    const int height = frame.bottom - frame.top;
    const int left = (GetSystemMetrics(SM_CXSCREEN) - width) / 2;
    const int top = (GetSystemMetrics(SM_CYSCREEN) - height) / 2;

    int index = 0;
    for (const ControlDescription& c : description.controls) {
        const RECT rect{pixelsX(c.left), pixelsY(c.top), pixelsX(c.left + c.width),
                        pixelsY(c.top + c.height)};
        controls_.push_back(std::make_unique<FormControl>(c, index++, rect));
    }

    window_ = CreateWindowExW(0, kFormClassName, Wide(description.caption).c_str(), style, left,
                              top, width, height, nullptr, nullptr, ProgramInstance(), this);
    if (window_ == nullptr) return;

    const std::wstring icon = ResourceName(description.icon);
    bigIcon_ =
        static_cast<HICON>(LoadImageW(ProgramInstance(), icon.c_str(), IMAGE_ICON,
                                      GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON), 0));
    smallIcon_ = static_cast<HICON>(LoadImageW(ProgramInstance(), icon.c_str(), IMAGE_ICON,
                                               GetSystemMetrics(SM_CXSMICON),
                                               GetSystemMetrics(SM_CYSMICON), 0));
    SendMessageW(window_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(bigIcon_));
    SendMessageW(window_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(smallIcon_));

    // Dialog keys move through the children in the order they were created.
    std::vector<FormControl*> tabOrder;
    for (const auto& control : controls_) tabOrder.push_back(control.get());
    std::stable_sort(tabOrder.begin(), tabOrder.end(), [](const auto* a, const auto* b) {
        return a->description.tabIndex < b->description.tabIndex;
    });
    for (FormControl* control : tabOrder) CreateControl(*control);
}

FormWindow::~FormWindow()
{
    if (window_ != nullptr) DestroyWindow(window_);
    // Deleting the stock font, if that is what it is, does nothing.
    DeleteObject(font_);
    if (bigIcon_ != nullptr) DestroyIcon(bigIcon_);
    if (smallIcon_ != nullptr) DestroyIcon(smallIcon_);
}

void FormWindow::CreateControl(FormControl& control)
{
    const wchar_t* windowClass = nullptr;
    DWORD style = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
    DWORD extendedStyle = 0;
    switch (control.description.kind) {
        case ControlKind::Label:
            // A static draws it, and says it to screen readers; it answers
            // the hit test as transparent, so the pointer over it is over the
            // form, and it is no control's window.
            windowClass = L"STATIC";
            style = WS_CHILD | WS_VISIBLE | SS_LEFT;
            break;
        case ControlKind::CommandButton:
            windowClass = L"BUTTON";
            style |= BS_PUSHBUTTON;
            break;
        case ControlKind::CheckBox:
            windowClass = L"BUTTON";
            style |= BS_AUTOCHECKBOX;
            break;
        case ControlKind::TextBox:
            windowClass = L"EDIT";
            style |= ES_LEFT | ES_AUTOHSCROLL;
            if (control.description.multiLine) {
                style |= ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN;
                if (control.description.horizontalScrollBar) style |= WS_HSCROLL;
            }
            extendedStyle = WS_EX_CLIENTEDGE;
            break;
        case ControlKind::PictureBox:
            windowClass = kPictureBoxClassName;
            extendedStyle = WS_EX_CLIENTEDGE;
            control.picture = LoadPicture(control.description.image, GetSysColor(COLOR_BTNFACE));
            break;
    }
    const RECT& r = control.rect;
    const std::u16string_view accessibleName = control.description.accessibleName;
    std::u16string text = control.caption;
    if (control.description.kind == ControlKind::PictureBox) {
        // What a screen reader says for a window that draws itself.
        text = accessibleName;
    } else if (control.description.kind == ControlKind::TextBox && !accessibleName.empty()) {
        // An edit's text is its content: screen readers name it by the static
        // just before it in z-order. With no size it shows nothing and no hit
        // test finds it.
        CreateWindowExW(0, L"STATIC", Wide(accessibleName).c_str(),
                        WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX, r.left, r.top, 0, 0, window_,
                        nullptr, ProgramInstance(), nullptr);
    }
    HWND made = CreateWindowExW(
        extendedStyle, windowClass, Wide(text).c_str(), style, r.left, r.top, r.right - r.left,
        r.bottom - r.top, window_,
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(kFirstControlId + control.index)),
        ProgramInstance(), &control);
    if (made == nullptr) return;
    SendMessageW(made, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
    if (control.description.kind == ControlKind::Label) {
        control.text = made;
        return;
    }
    control.window = made;
    if (control.description.kind == ControlKind::TextBox) {
        // As large as the edit control allows: the event log only grows.
        SendMessageW(control.window, EM_SETLIMITTEXT, 0, 0);
        if (control.description.multiLine) {
            SubclassMultiLineEdit(control.window);
        }
    }
}

void FormWindow::Show()
{
    if (window_ == nullptr) return;
    ShowWindow(window_, SW_SHOWDEFAULT);
    UpdateWindow(window_);
}

const platform::Control* FormWindow::Item(std::int16_t index) const
{
    if (index < 0 || static_cast<std::size_t>(index) >= controls_.size()) return nullptr;
    return controls_[static_cast<std::size_t>(index)].get();
}

FormControl* FormWindow::Find(std::u16string_view name) const
{
    for (const auto& control : controls_) {
        if (control->name == name) return control.get();
    }
    return nullptr;
}

std::u16string FormWindow::Text(std::u16string_view control) const
{
    const FormControl* found = Find(control);
    if (found == nullptr) return {};
    if (found->description.kind == ControlKind::Label) return found->caption;
    // A picture's window text is its accessible name, not a text of its own.
    if (found->description.kind == ControlKind::PictureBox) return {};
    if (destroyed_ || found->window == nullptr) return {};
    // Edit controls keep CR LF line ends as they are.
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(found->window)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(
        GetWindowTextW(found->window, text.data(), static_cast<int>(text.size()))));
    return Utf16(text);
}

void FormWindow::SetText(std::u16string_view control, std::u16string_view text)
{
    FormControl* found = Find(control);
    if (found == nullptr || destroyed_) return;
    if (found->description.kind == ControlKind::Label) {
        found->caption = text;
        if (found->text != nullptr) SetWindowTextW(found->text, Wide(text).c_str());
    } else if (found->window != nullptr && found->description.kind != ControlKind::PictureBox) {
        SetWindowTextW(found->window, Wide(text).c_str());
    }
}

void FormWindow::AppendText(std::u16string_view control, std::u16string_view text)
{
    FormControl* found = Find(control);
    if (found == nullptr || destroyed_) return;
    if (found->description.kind != ControlKind::TextBox || found->window == nullptr) {
        SetText(control, Text(control).append(text));
        return;
    }
    // An edit control inserts only at its selection. A caret at the end moves
    // on with the new lines, so the log keeps showing its last one; any other
    // caret or selection, the user's, goes back where it was and into view.
    HWND edit = found->window;
    DWORD start = 0;
    DWORD end = 0;
    SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    const auto length = static_cast<DWORD>(GetWindowTextLengthW(edit));
    if ((start == length && end == length) || !IsWindowVisible(edit)) {
        SendMessageW(edit, EM_SETSEL, length, static_cast<LPARAM>(length));
        SendMessageW(edit, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(Wide(text).c_str()));
        return;
    }
    // The trip to the end and back scrolls the view there and back and marks
    // all of it for drawing, and Wine's control draws each line in view
    // whole, every character of a pasted line of thousands. Held back, only
    // what changed is drawn: the new text where it shows, and the scroll
    // bars if they moved.
    const LRESULT firstLine = SendMessageW(edit, EM_GETFIRSTVISIBLELINE, 0, 0);
    const LRESULT place = SendMessageW(edit, EM_POSFROMCHAR, start, 0);
    const ScrollBars bars = ReadScrollBars(edit);
    HRGN pending = CreateRectRgn(0, 0, 0, 0);
    GetUpdateRgn(edit, pending, FALSE);
    SendMessageW(edit, WM_SETREDRAW, FALSE, 0);
    SendMessageW(edit, EM_SETSEL, length, static_cast<LPARAM>(length));
    SendMessageW(edit, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(Wide(text).c_str()));
    SendMessageW(edit, EM_SETSEL, start, static_cast<LPARAM>(end));
    SendMessageW(edit, EM_SCROLLCARET, 0, 0);
    SendMessageW(edit, WM_SETREDRAW, TRUE, 0);
    if (SendMessageW(edit, EM_GETFIRSTVISIBLELINE, 0, 0) != firstLine ||
        SendMessageW(edit, EM_POSFROMCHAR, start, 0) != place) {
        RedrawWindow(edit, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME);
        DeleteObject(pending);
        return;
    }
    // What was waiting to be drawn before still is.
    ValidateRect(edit, nullptr);
    InvalidateRgn(edit, pending, TRUE);
    DeleteObject(pending);
    RECT client;
    GetClientRect(edit, &client);
    RECT added = client;
    const LRESULT addedAt = SendMessageW(edit, EM_POSFROMCHAR, length, 0);
    if (addedAt != -1) {
        added.top = std::max(added.top, static_cast<LONG>(static_cast<short>(HIWORD(addedAt))));
    }
    if (added.top < added.bottom) InvalidateRect(edit, &added, TRUE);
    if (ReadScrollBars(edit) == bars) return;
    // The frame alone, in client coordinates.
    RECT whole;
    GetWindowRect(edit, &whole);
    MapWindowPoints(nullptr, edit, reinterpret_cast<POINT*>(&whole), 2);
    HRGN frame = CreateRectRgnIndirect(&whole);
    HRGN inside = CreateRectRgnIndirect(&client);
    CombineRgn(frame, frame, inside, RGN_DIFF);
    RedrawWindow(edit, nullptr, frame, RDW_INVALIDATE | RDW_FRAME);
    DeleteObject(inside);
    DeleteObject(frame);
}

LRESULT CALLBACK FormWindow::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        auto* form = static_cast<FormWindow*>(create->lpCreateParams);
        form->window_ = window;
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(form));
    }
    auto* form = reinterpret_cast<FormWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (form == nullptr) return DefWindowProcW(window, message, wParam, lParam);
    return form->HandleMessage(window, message, wParam, lParam);
}

LRESULT FormWindow::HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
        case WM_COMMAND: {
            // lParam is 0 for the IDOK and IDCANCEL of dialog keys.
            const int index = LOWORD(wParam) - kFirstControlId;
            if (HIWORD(wParam) == BN_CLICKED && lParam != 0 && index >= 0 &&
                static_cast<std::size_t>(index) < controls_.size() &&
                controls_[static_cast<std::size_t>(index)]->description.kind ==
                    ControlKind::CommandButton) {
                // Copied: the handler may run for as long as polling lasts.
                const std::u16string name = controls_[static_cast<std::size_t>(index)]->name;
                events_.Click(name);
            }
            return 0;
        }
        case WM_ACTIVATE:
            if (LOWORD(wParam) == WA_INACTIVE) {
                HWND focus = GetFocus();
                if (focus != nullptr && IsChild(window_, focus)) lastFocus_ = focus;
            }
            break;
        case WM_SETFOCUS:
            RestoreFocus();
            return 0;
        case WM_CLOSE:
            // The window closes whatever the handler does.
            events_.Unload();
            DestroyWindow(window_);
            return 0;
        case WM_DESTROY:
            destroyed_ = true;
            // Wakes the outer message loop, which ends once the window is gone.
            PostThreadMessageW(GetCurrentThreadId(), WM_NULL, 0, 0);
            break;
        case WM_NCDESTROY:
            SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
            window_ = nullptr;
            for (const auto& control : controls_) control->window = nullptr;
            break;
        default:
            break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

void FormWindow::RestoreFocus()
{
    HWND target = lastFocus_ != nullptr && IsChild(window_, lastFocus_)
                      ? lastFocus_
                      : GetNextDlgTabItem(window_, nullptr, FALSE);
    if (target != nullptr) SetFocus(target);
}

namespace {

bool RegisterWindowClass(const wchar_t* name, WNDPROC procedure)
{
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = ProgramInstance();
    windowClass.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512) /* IDC_ARROW */);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = name;
    return RegisterClassExW(&windowClass) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

}  // namespace

bool RegisterFormClasses()
{
    return RegisterWindowClass(kFormClassName, &FormWindow::Procedure) &&
           RegisterWindowClass(kPictureBoxClassName, &PictureBoxProcedure);
}

HFONT CreateFormFont(int dpi)
{
    // Tahoma, which Windows and Wine both ship, at 7.5 pt: at 8 pt, the stock
    // GUI font's size, the last line of the longer label falls out of its box.
    LOGFONTW font{};
    font.lfHeight = -MulDiv(15, dpi, 2 * 72);
    font.lfCharSet = DEFAULT_CHARSET;
    wcscpy(font.lfFaceName, L"Tahoma");
    return CreateFontIndirectW(&font);
}

}  // namespace mouseover::app::win32
