/*
 * Reads the pointer, the window under it and the time of day from Windows, and pumps the thread's
 * messages while a caller waits. The two pointer calls are bound at first use and report failure
 * when the binding fails. A pump drains the queue, sleeps until a message arrives or the time is
 * up, then drains it once more.
 */
#include <vector>

#include "late_bound.h"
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
    // No window at the point gives a handle of 0, which differs from nullopt, the answer when the
    // function cannot be bound.
    return ToHandle(function(POINT{x, y}));
}

float Win32WindowSystem::SecondsSinceMidnight()
{
    SYSTEMTIME now;
    GetLocalTime(&now);
    const double seconds =
        now.wHour * 3600.0 + now.wMinute * 60.0 + now.wSecond + now.wMilliseconds / 1000.0;
    // A float holds 24 significant bits, so after 65,536 seconds (18:12:16) the result moves in
    // steps of 1/128 s, about 7.8 ms.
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
            // Posted again so that an outer pump, further up the stack, also sees the quit.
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
    // MWMO_INPUTAVAILABLE makes input already seen but left in the queue end the wait too; without
    // it the sleep could run its full time.
    MsgWaitForMultipleObjectsEx(0, nullptr, static_cast<DWORD>(milliseconds), QS_ALLINPUT,
                                MWMO_INPUTAVAILABLE);
    DispatchPending();
}

}  // namespace mouseover::platform::win32
