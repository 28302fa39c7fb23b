// The tests' names and log lines are ASCII, and compare as plain strings.
#pragma once

#include <string>
#include <string_view>

namespace mouseover::testing_support {

inline std::string Narrow(std::u16string_view wide)
{
    return {wide.begin(), wide.end()};
}

}  // namespace mouseover::testing_support
