// What the backend and the tools that look at the program from outside must
// agree on: the wide-character text of Win32 calls, and the names under which
// mouseover_add_program_resources stores the program's resources.
#pragma once

#include <cctype>
#include <string>
#include <string_view>

namespace mouseover::app::win32 {

static_assert(sizeof(wchar_t) == sizeof(char16_t), "Win32 strings are UTF-16");

inline std::wstring Wide(std::u16string_view text)
{
    return {text.begin(), text.end()};
}

// Named after their file, in upper case as resource compilers store names.
inline std::wstring ResourceName(std::string_view file)
{
    std::wstring name;
    for (const char c : file) {
        name.push_back(static_cast<wchar_t>(std::toupper(static_cast<unsigned char>(c))));
    }
    return name;
}

}  // namespace mouseover::app::win32
