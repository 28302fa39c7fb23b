/*
 * Presents the child windows of one Win32 window as a collection of named controls. Controls hands
 * the collection out only while that window exists; Count then rebuilds the item list from the
 * handles Read gathered, and Item serves from that list, so Count has to run first. Handles are
 * enumerated anew for each Count unless keeping is on, when they are reused until ForgetChildren
 * or KeepChildren marks them stale.
 */
#include <utility>
#include <vector>

#include "mouseover/platform/win32/win32.h"

namespace mouseover::platform::win32 {

// The window's children as they are when Count is read, at the start of each
// lookup (or, kept for a told watcher, as it last read them); a child's name
// as the table names its id now.
class Win32Form::Collection final : public ControlCollection {
public:
    class Child final : public Control {
    public:
        Child(HWND window, const std::map<int, std::u16string>& names)
            : window_(window), names_(names)
        {
        }
        std::optional<Handle> hWnd() const override
        {
            // The window may have been destroyed since Count listed it.
            if (!IsWindow(window_)) return std::nullopt;
            return ToHandle(window_);
        }
        std::optional<std::u16string> Name() const override
        {
            const auto named = names_.find(GetDlgCtrlID(window_));
            if (!IsWindow(window_) || named == names_.end()) return std::nullopt;
            return named->second;
        }

    private:
        HWND window_;
        // Refers to the collection's own table, so a Child must not outlive its Collection.
        const std::map<int, std::u16string>& names_;
    };

    Collection(HWND window, std::map<int, std::u16string> names)
        : window_(window), names_(std::move(names))
    {
    }

    std::optional<std::int32_t> Count() const override
    {
        Read();
        // Pointers from Item do not survive this. With child ids 5, 7 and 9 and names for 5 and 9
        // alone, Count gives 2 and Item accepts 0 and 1.
        items_.clear();
        for (HWND child : children_)
            if (names_.count(GetDlgCtrlID(child)) != 0) items_.emplace_back(child, names_);
        return static_cast<std::int32_t>(items_.size());
    }
    const Control* Item(std::int16_t index) const override
    {
        if (index < 0 || static_cast<std::size_t>(index) >= items_.size()) return nullptr;
        return &items_[static_cast<std::size_t>(index)];
    }

    HWND window() const { return window_; }
    void Keep(bool on)
    {
        keep_ = on;
        fresh_ = false;
    }
    void Forget() { fresh_ = false; }
    // Every child is kept, named or not: an id may change without a word.
    void Read() const
    {
        if (keep_ && fresh_) return;
        children_.clear();
        // Enumerates nested descendants too, not just direct children.
        EnumChildWindows(window_, &Visit, reinterpret_cast<LPARAM>(&children_));
        // With keeping off this stays false, so the next Read enumerates again.
        fresh_ = keep_;
    }

private:
    static BOOL CALLBACK Visit(HWND child, LPARAM context)
    {
        reinterpret_cast<std::vector<HWND>*>(context)->push_back(child);
        return TRUE;
    }

    HWND window_;
    std::map<int, std::u16string> names_;
    mutable std::vector<HWND> children_;
    mutable std::vector<Child> items_;
    bool keep_ = false;
    mutable bool fresh_ = false;
};

Win32Form::Win32Form(HWND window, std::map<int, std::u16string> names)
    : controls_(std::make_unique<Collection>(window, std::move(names)))
{
}

Win32Form::~Win32Form() = default;

// Nothing to do here, since Count does the reading.
void Win32Form::Refresh() {}

void Win32Form::KeepChildren(bool on)
{
    controls_->Keep(on);
}

void Win32Form::ForgetChildren()
{
    controls_->Forget();
}

void Win32Form::ReadChildren() const
{
    if (IsWindow(controls_->window())) controls_->Read();
}

const ControlCollection* Win32Form::Controls() const
{
    return IsWindow(controls_->window()) ? controls_.get() : nullptr;
}

}  // namespace mouseover::platform::win32
