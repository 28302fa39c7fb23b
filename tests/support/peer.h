// Reaches the detector's private lookup, for its tests and benchmarks.
#pragma once

#include "detector/clsMouseOver.h"

namespace detector {

struct clsMouseOverPeer {
    static std::u16string FindControlName(const platform::Form* form, platform::Handle hWnd)
    {
        return clsMouseOver::FindControlName(form, hWnd);
    }
};

}  // namespace detector
