#include <limits>
#include <utility>

#include "mouseover/detector/clsMouseOver.h"

namespace mouseover::detector {

// Walks the watched window's controls in collection order and answers the
// name of the first whose native handle is hWnd, or "None". The collection is
// fetched afresh for every access and nothing is cached, so controls added,
// removed or renamed between passes are always seen as they are. A failing
// step counts as no match for that position only; nothing fails outward.
std::u16string clsMouseOver::FindControlName(const platform::Form* frmForm,
                                             const platform::Handle& hWnd) noexcept
{
    try {
        std::u16string result(kNone);
        if (frmForm == nullptr) {
            return result;
        }

        const platform::ControlCollection* controls = frmForm->Controls();
        const std::optional<std::int32_t> count = controls ? controls->Count() : std::nullopt;
        if (!count) {
            return result;
        }
        // In 64 bits, where Count - 1 cannot overflow, whatever Count says.
        const std::int64_t last = std::int64_t{*count} - 1;
        if (last < std::numeric_limits<std::int16_t>::min() ||
            last > std::numeric_limits<std::int16_t>::max()) {
            return result;
        }
        const auto limit = static_cast<std::int16_t>(last);

        const auto controlAt = [frmForm](std::int16_t index) -> const platform::Control* {
            const platform::ControlCollection* collection = frmForm->Controls();
            return collection ? collection->Item(index) : nullptr;
        };

        for (std::int32_t index = 0; index <= limit; ++index) {
            const platform::Control* control = controlAt(static_cast<std::int16_t>(index));
            const std::optional<platform::Handle> controlHwnd =
                control ? control->hWnd() : std::nullopt;
            if (!controlHwnd || *controlHwnd != hWnd) {
                continue;
            }
            // The matching control is fetched again for its name; if that
            // fails, the walk ends all the same.
            control = controlAt(static_cast<std::int16_t>(index));
            if (std::optional<std::u16string> name = control ? control->Name() : std::nullopt) {
                result = std::move(*name);
            }
            break;
        }
        return result;
    } catch (...) {
        // Only allocation can throw here.
        return std::u16string(kNone);
    }
}

}  // namespace mouseover::detector
