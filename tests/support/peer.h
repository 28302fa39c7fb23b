// Reaches the detector's private lookup, for its tests and benchmarks.
#pragma once

#include "mouseover/detector/clsMouseOver.h"

namespace mouseover::detector {

struct clsMouseOverPeer {
    static std::u16string FindControlName(const platform::Form* form, platform::Handle hWnd)
    {
        return clsMouseOver::FindControlName(form, hWnd);
    }
};

}  // namespace mouseover::detector
