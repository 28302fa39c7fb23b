// The demo program's runtime on Win32: its window (form_window.h) run with
// Win32WindowSystem, whose pump gives the window its dialog keys.
#include <windows.h>

#include <gdiplus.h>

#include <cstdio>
#include <memory>

#include "form_window.h"
#include "mouseover/platform/win32/win32.h"
#include "runtime.h"

namespace mouseover::app::win32 {

namespace {

class Win32Runtime final : public Runtime {
public:
    static std::unique_ptr<Win32Runtime> Open();
    ~Win32Runtime() override;

    platform::WindowSystem& windowSystem() override { return windowSystem_; }
    int Run(const FormDescription& form, FormEvents& events) override;

private:
    Win32Runtime() = default;

    ULONG_PTR gdiplus_ = 0;
    platform::win32::Win32WindowSystem windowSystem_;
    std::unique_ptr<FormWindow> form_;
};

std::unique_ptr<Win32Runtime> Win32Runtime::Open()
{
    if (!RegisterFormClasses()) {
        std::fprintf(stderr, "win32: cannot register the window classes (error %lu)\n",
                     GetLastError());
        return nullptr;
    }
    std::unique_ptr<Win32Runtime> runtime(new Win32Runtime());
    // Without GDI+ the picture box stays blank; the program still runs.
    const Gdiplus::GdiplusStartupInput input;
    if (Gdiplus::GdiplusStartup(&runtime->gdiplus_, &input, nullptr) != Gdiplus::Ok) {
        runtime->gdiplus_ = 0;
    }
    return runtime;
}

Win32Runtime::~Win32Runtime()
{
    form_.reset();
    if (gdiplus_ != 0) Gdiplus::GdiplusShutdown(gdiplus_);
}

int Win32Runtime::Run(const FormDescription& form, FormEvents& events)
{
    form_ = std::make_unique<FormWindow>(form, events);
    if (form_->handle() == nullptr) {
        std::fprintf(stderr, "win32: cannot create the window (error %lu)\n", GetLastError());
        return 1;
    }
    windowSystem_.SetDialog(form_->handle());
    events.Load(*form_);
    form_->Show();
    // Checked between dispatches only: a close during polling ends the loop
    // once the click handler that polls has returned.
    while (!form_->destroyed()) {
        MSG message;
        const BOOL got = GetMessageW(&message, nullptr, 0, 0);
        if (got == 0) return static_cast<int>(message.wParam);
        if (got == -1) return 1;
        windowSystem_.Dispatch(message);
    }
    return 0;
}

}  // namespace

}  // namespace mouseover::app::win32

std::unique_ptr<mouseover::app::Runtime> mouseover::app::OpenRuntime(int, char**)
{
    return mouseover::app::win32::Win32Runtime::Open();
}
