#include "mouseover/detector/pass_driver.h"
#include "mouseover/platform/win32/watcher.h"

namespace mouseover::platform::win32 {

namespace {

constexpr UINT_PTR kTimerId = 1;
constexpr wchar_t kClassName[] = L"MouseOverHoverWatcher";

struct Callbacks final : detector::clsMouseOverEvents {
    // Copies are called: a callback may replace or destroy the original.
    void MouseOver(std::u16string& name) override
    {
        if (auto call = entered) call(name);
    }
    void MouseExit(std::u16string& name) override
    {
        if (auto call = left) call(name);
    }
    void PollingStarted() override
    {
        if (auto call = started) call();
    }
    void PollingStopped() override
    {
        if (auto call = stopped) call();
    }

    std::function<void()> started;
    std::function<void(const std::u16string&)> entered;
    std::function<void(const std::u16string&)> left;
    std::function<void()> stopped;
};

HINSTANCE ThisModule()
{
    HMODULE module = nullptr;
    GetModuleHandleExW(
        GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
        reinterpret_cast<LPCWSTR>(&ThisModule), &module);
    return module;
}

}  // namespace

struct Win32HoverWatcher::Private {
    Private(std::unique_ptr<Win32WindowSystem> own, Win32WindowSystem& system, HWND window,
            std::map<int, std::u16string> names)
        : ownSystem(std::move(own)), form(window, std::move(names)), driver(system, form, callbacks)
    {
    }

    std::unique_ptr<Win32WindowSystem> ownSystem;
    Win32Form form;
    Callbacks callbacks;
    detector::PassDriver driver;
    HWND timerWindow = nullptr;
};

LRESULT CALLBACK Win32HoverWatcher::Procedure(HWND window, UINT message, WPARAM wParam,
                                              LPARAM lParam)
{
    if (message == WM_TIMER && wParam == kTimerId) {
        if (auto* watcher =
                reinterpret_cast<Win32HoverWatcher*>(GetWindowLongPtrW(window, GWLP_USERDATA))) {
            watcher->Tick();
        }
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

Win32HoverWatcher::Win32HoverWatcher(HWND window, std::map<int, std::u16string> names)
{
    auto own = std::make_unique<Win32WindowSystem>();
    Win32WindowSystem& system = *own;
    d_ = std::make_unique<Private>(std::move(own), system, window, std::move(names));
}

Win32HoverWatcher::Win32HoverWatcher(Win32WindowSystem& windowSystem, HWND window,
                                     std::map<int, std::u16string> names)
    : d_(std::make_unique<Private>(nullptr, windowSystem, window, std::move(names)))
{
}

Win32HoverWatcher::~Win32HoverWatcher()
{
    if (d_->timerWindow != nullptr) {
        // Its procedure may be running this very tick: it must find no watcher.
        SetWindowLongPtrW(d_->timerWindow, GWLP_USERDATA, 0);
        DestroyWindow(d_->timerWindow);
    }
}

void Win32HoverWatcher::OnStarted(std::function<void()> callback)
{
    d_->callbacks.started = std::move(callback);
}
void Win32HoverWatcher::OnEntered(std::function<void(const std::u16string&)> callback)
{
    d_->callbacks.entered = std::move(callback);
}
void Win32HoverWatcher::OnLeft(std::function<void(const std::u16string&)> callback)
{
    d_->callbacks.left = std::move(callback);
}
void Win32HoverWatcher::OnStopped(std::function<void()> callback)
{
    d_->callbacks.stopped = std::move(callback);
}

bool Win32HoverWatcher::Active() const
{
    return d_->driver.Running();
}

Win32Form& Win32HoverWatcher::form()
{
    return d_->form;
}

// The timer is set first: a callback of the event may stop or destroy us.
bool Win32HoverWatcher::Start(UINT intervalMs)
{
    if (d_->timerWindow == nullptr) {
        const HINSTANCE module = ThisModule();
        WNDCLASSW windowClass{};
        if (!GetClassInfoW(module, kClassName, &windowClass)) {
            windowClass.lpfnWndProc = &Procedure;
            windowClass.hInstance = module;
            windowClass.lpszClassName = kClassName;
            RegisterClassW(&windowClass);
        }
        d_->timerWindow = CreateWindowExW(0, kClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                          module, nullptr);
        if (d_->timerWindow == nullptr) return false;
        SetWindowLongPtrW(d_->timerWindow, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }
    if (SetTimer(d_->timerWindow, kTimerId, intervalMs, nullptr) == 0) return false;
    d_->driver.Start();
    return true;
}

void Win32HoverWatcher::Stop()
{
    if (d_->timerWindow != nullptr) KillTimer(d_->timerWindow, kTimerId);
    d_->driver.Stop();
}

void Win32HoverWatcher::Tick()
{
    const detector::PassDriver::After after = d_->driver.Pass();
    if (after == detector::PassDriver::After::kStopped) KillTimer(d_->timerWindow, kTimerId);
}

}  // namespace mouseover::platform::win32
