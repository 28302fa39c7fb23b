// A function of a system DLL that the program declares itself and binds by
// name at its first call rather than at load time, as the hover detector's
// User32 calls are.
#pragma once

#include <windows.h>

namespace mouseover::platform::win32 {

template <typename Function>
class LateBound {
public:
    LateBound(const wchar_t* module, const char* name) : module_(module), name_(name) {}

    // nullptr when the module or the name cannot be found. The first call's
    // answer holds for good.
    Function* get()
    {
        if (!tried_) {
            tried_ = true;
            HMODULE handle = GetModuleHandleW(module_);
            if (handle == nullptr) handle = LoadLibraryW(module_);
            if (handle != nullptr) {
                // Through void(*)(), the one type a function pointer may be
                // cast to and from without a cast-function-type warning.
                const auto any = reinterpret_cast<void (*)()>(GetProcAddress(handle, name_));
                function_ = reinterpret_cast<Function*>(any);
            }
        }
        return function_;
    }

private:
    const wchar_t* module_;
    const char* name_;
    bool tried_ = false;
    Function* function_ = nullptr;
};

}  // namespace mouseover::platform::win32
