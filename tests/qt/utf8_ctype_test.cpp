// The program's character type where the environment names no locale, and
// the user's own settings where it does.
#include "utf8_ctype.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <string>

namespace mouseover::qt_testing {
namespace {

// In the order the C library consults them for the character type: a non-empty LC_ALL overrides
// LC_CTYPE, which overrides LANG.
constexpr const char* kLocaleVariables[] = {"LC_ALL", "LC_CTYPE", "LANG"};

// Keeps an unset variable (nullopt) apart from one set to the empty string, so that each can be
// restored as it was.
std::optional<std::string> Get(const char* variable)
{
    const char* value = std::getenv(variable);
    if (value == nullptr) return std::nullopt;
    return value;
}

// The environment's locale variables as a case wants them, and as they were
// again afterwards.
class LocaleVariables {
public:
    // Saves and clears all three before setting the case's own, so that nothing exported by the
    // shell running the tests leaks into a case.
    explicit LocaleVariables(const std::map<std::string, std::string>& set)
    {
        for (const char* variable : kLocaleVariables) {
            saved_[variable] = Get(variable);
            unsetenv(variable);
        }
        for (const auto& [variable, value] : set) setenv(variable.c_str(), value.c_str(), 1);
    }
    // Also undoes what the tested call itself set, such as LC_CTYPE. Only names in
    // kLocaleVariables are restored, so a case should set no others.
    ~LocaleVariables()
    {
        for (const auto& [variable, value] : saved_) {
            if (value) {
                setenv(variable.c_str(), value->c_str(), 1);
            } else {
                unsetenv(variable.c_str());
            }
        }
    }

private:
    std::map<std::string, std::optional<std::string>> saved_;
};

struct UnsetCase {
    std::string name;
    std::map<std::string, std::string> set;
    // GoogleTest finds this by argument-dependent lookup and prints the case's name in failure
    // messages instead of its raw bytes.
    friend void PrintTo(const UnsetCase& c, std::ostream* os) { *os << c.name; }
};

class NoLocaleSet : public testing::TestWithParam<UnsetCase> {};

TEST_P(NoLocaleSet, TakesAUtf8CharacterType)
{
    // Needs a name: an unnamed temporary would restore the environment before the call below runs.
    const LocaleVariables variables(GetParam().set);
    app::qt::PreferUtf8CharacterType();
    EXPECT_EQ(Get("LC_CTYPE"), "C.UTF-8");
    // Unset and empty both pass here. LC_ALL has to be one of them, since a value there would
    // override the LC_CTYPE just checked.
    EXPECT_EQ(Get("LC_ALL").value_or(""), "");
    EXPECT_EQ(Get("LANG").value_or(""), "");
}

// The C library takes an empty value for none.
INSTANTIATE_TEST_SUITE_P(CharacterType, NoLocaleSet,
                         testing::Values(UnsetCase{"NoVariable", {}},
                                         UnsetCase{"EmptyVariables",
                                                   {{"LC_ALL", ""}, {"LANG", ""}}}),
                         [](const auto& info) { return info.param.name; });

struct SetCase {
    std::string name;
    std::map<std::string, std::string> set;
    friend void PrintTo(const SetCase& c, std::ostream* os) { *os << c.name; }
};

class ALocaleSet : public testing::TestWithParam<SetCase> {};

// Even one that is not UTF-8: the user chose it, and Qt may say so.
TEST_P(ALocaleSet, StaysAsTheUserSetIt)
{
    const LocaleVariables variables(GetParam().set);
    app::qt::PreferUtf8CharacterType();
    // Checks all three, not just those the case set. For LangC, LANG must still be "C" while
    // LC_ALL and LC_CTYPE must still be unset, so an added LC_CTYPE fails the test.
    for (const char* variable : kLocaleVariables) {
        const auto set = GetParam().set.find(variable);
        if (set == GetParam().set.end()) {
            EXPECT_EQ(Get(variable), std::nullopt) << variable;
        } else {
            EXPECT_EQ(Get(variable), set->second) << variable;
        }
    }
}

// AllOverLang has a UTF-8 LANG that LC_ALL=C overrides: the character type in force is not UTF-8,
// and both values must still stay.
INSTANTIATE_TEST_SUITE_P(
    CharacterType, ALocaleSet,
    testing::Values(SetCase{"LangUtf8", {{"LANG", "en_GB.UTF-8"}}},
                    SetCase{"LangC", {{"LANG", "C"}}}, SetCase{"AllPosix", {{"LC_ALL", "POSIX"}}},
                    SetCase{"CharacterTypeAlone", {{"LC_CTYPE", "C"}}},
                    SetCase{"CharacterTypeLatin1", {{"LC_CTYPE", "de_DE.ISO-8859-1"}}},
                    SetCase{"AllOverLang", {{"LC_ALL", "C"}, {"LANG", "fr_FR.UTF-8"}}}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace mouseover::qt_testing
