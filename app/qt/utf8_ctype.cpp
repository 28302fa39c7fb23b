#include "utf8_ctype.h"

#include <locale.h>

#include <cstdlib>

namespace mouseover::app::qt {

namespace {

// As the C library reads them, an empty value is no value.
bool IsSet(const char* variable)
{
    const char* value = std::getenv(variable);
    return value != nullptr && *value != '\0';
}

constexpr const char* kUtf8 = "C.UTF-8";

// Asked of the C library without touching this process's own locale.
bool Available(const char* name)
{
    const locale_t locale = newlocale(LC_CTYPE_MASK, name, nullptr);
    if (locale == nullptr) return false;
    freelocale(locale);
    return true;
}

}  // namespace

void PreferUtf8CharacterType()
{
    if (IsSet("LC_ALL") || IsSet("LC_CTYPE") || IsSet("LANG")) return;
    // Qt applies the environment's locale as it starts, so the environment
    // is what must name it.
    if (Available(kUtf8)) setenv("LC_CTYPE", kUtf8, 1);
}

}  // namespace mouseover::app::qt
