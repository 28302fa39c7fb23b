/*
 * Presents the children of a window as a collection of named controls. Refresh enumerates the
 * child windows, keeps those whose control id has an entry in the map of names, and swaps in a new
 * collection built from them. Readers count and index that snapshot, so a child created later
 * stays out of it until the next Refresh.
 */
#include <utility>
#include <vector>

#include "mouseover/platform/win32/win32.h"

namespace mouseover::platform::win32 {

class Win32Form::Collection final : public ControlCollection {
public:
    class Child final : public Control {
    public:
        Child(HWND window, std::u16string name) : window_(window), name_(std::move(name)) {}
        std::optional<Handle> hWnd() const override
        {
            // The snapshot can outlive a child window, so a destroyed child reports no handle
            // while its name stays readable.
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
    // Frees the previous collection, so a pointer obtained earlier from Controls or Item must not
    // be used after a Refresh.
    controls_ = std::move(fresh);
}

const ControlCollection* Win32Form::Controls() const
{
    return IsWindow(window_) ? controls_.get() : nullptr;
}

}  // namespace mouseover::platform::win32
