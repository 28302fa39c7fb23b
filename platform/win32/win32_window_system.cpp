#include <vector>

#include "mouseover/platform/win32/late_bound.h"
#include "mouseover/platform/win32/win32.h"

namespace mouseover::platform::win32 {

Handle ToHandle(HWND window)
{
    return static_cast<Handle>(reinterpret_cast<std::uintptr_t>(window));
}

HWND ToHwnd(Handle handle)
{
    // Sign-extended, as a 64-bit program widens a 32-bit user handle.
    return reinterpret_cast<HWND>(static_cast<std::intptr_t>(static_cast<std::int32_t>(handle)));
}

using GetCursorPosFunction = BOOL WINAPI(POINT*);
using WindowFromPointFunction = HWND WINAPI(POINT);

struct Win32WindowSystem::User32 {
    LateBound<GetCursorPosFunction> getCursorPos{L"user32.dll", "GetCursorPos"};
    LateBound<WindowFromPointFunction> windowFromPoint{L"user32.dll", "WindowFromPoint"};
};

Win32WindowSystem::Win32WindowSystem(HWND dialog)
    : dialog_(dialog), user32_(std::make_unique<User32>())
{
}

Win32WindowSystem::~Win32WindowSystem() = default;

bool Win32WindowSystem::GetCursorPos(Point& point)
{
    GetCursorPosFunction* function = user32_->getCursorPos.get();
    if (function == nullptr) return false;
    POINT where{point.x, point.y};
    if (function(&where) == FALSE) return false;
    point = {where.x, where.y};
    return true;
}

std::optional<Handle> Win32WindowSystem::WindowFromPoint(std::int32_t x, std::int32_t y)
{
    WindowFromPointFunction* function = user32_->windowFromPoint.get();
    if (function == nullptr) return std::nullopt;
    return ToHandle(function(POINT{x, y}));
}

float Win32WindowSystem::SecondsSinceMidnight()
{
    SYSTEMTIME now;
    GetLocalTime(&now);
    const double seconds =
        now.wHour * 3600.0 + now.wMinute * 60.0 + now.wSecond + now.wMilliseconds / 1000.0;
    return static_cast<float>(seconds);
}

void Win32WindowSystem::Dispatch(MSG& message)
{
    if (dialog_ != nullptr && IsDialogMessageW(dialog_, &message)) return;
    TranslateMessage(&message);
    DispatchMessageW(&message);
}

// Every handler it runs may pump again; each nested call drains the queue on
// its own.
bool Win32WindowSystem::DispatchPending()
{
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(message.wParam));
            return false;
        }
        Dispatch(message);
    }
    return true;
}

void Win32WindowSystem::PumpPendingEvents(std::chrono::microseconds timeLeft)
{
    if (!DispatchPending() || timeLeft <= std::chrono::microseconds::zero()) return;
    // Rounded up: waking before the time is up would only spin.
    const auto milliseconds = std::chrono::ceil<std::chrono::milliseconds>(timeLeft).count();
    MsgWaitForMultipleObjectsEx(0, nullptr, static_cast<DWORD>(milliseconds), QS_ALLINPUT,
                                MWMO_INPUTAVAILABLE);
    DispatchPending();
}

class Win32Form::Collection final : public ControlCollection {
public:
    class Child final : public Control {
    public:
        Child(HWND window, std::u16string name) : window_(window), name_(std::move(name)) {}
        std::optional<Handle> hWnd() const override
        {
            if (!IsWindow(window_)) return std::nullopt;
            return ToHandle(window_);
        }
        std::optional<std::u16string> Name() const override { return name_; }

    private:
        HWND window_;
        std::u16string name_;
    };

    std::optional<std::int32_t> Count() const override
    {
        return static_cast<std::int32_t>(items.size());
    }
    const Control* Item(std::int16_t index) const override
    {
        if (index < 0 || static_cast<std::size_t>(index) >= items.size()) return nullptr;
        return &items[static_cast<std::size_t>(index)];
    }

    std::vector<Child> items;
};

Win32Form::Win32Form(HWND window, std::map<int, std::u16string> names)
    : window_(window), names_(std::move(names)), controls_(std::make_unique<Collection>())
{
    Refresh();
}

Win32Form::~Win32Form() = default;

namespace {

struct Walk {
    const std::map<int, std::u16string>& names;
    std::vector<std::pair<HWND, std::u16string>>& found;
};

BOOL CALLBACK Visit(HWND child, LPARAM context)
{
    const Walk& walk = *reinterpret_cast<const Walk*>(context);
    const auto named = walk.names.find(GetDlgCtrlID(child));
    if (named != walk.names.end()) walk.found.emplace_back(child, named->second);
    return TRUE;
}

}  // namespace

void Win32Form::Refresh()
{
    std::vector<std::pair<HWND, std::u16string>> found;
    Walk walk{names_, found};
    EnumChildWindows(window_, &Visit, reinterpret_cast<LPARAM>(&walk));
    auto fresh = std::make_unique<Collection>();
    for (auto& [child, name] : found) fresh->items.emplace_back(child, std::move(name));
    controls_ = std::move(fresh);
}

const ControlCollection* Win32Form::Controls() const
{
    return IsWindow(window_) ? controls_.get() : nullptr;
}

}  // namespace mouseover::platform::win32
