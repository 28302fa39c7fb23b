/*
 * Keeps a table of what declared tests ask of a desktop, and fits the run to the desktop that the
 * environment describes. The header's macros fill the table through Declare while static objects
 * are built, before main calls KeepToThisDesktop, which reads it. Without --this_desktop, a
 * listener skips tests whose needs are lacking; with it, the tests that RunsOn turns down go into
 * gtest's filter as exclusions.
 */
#include "desktops/matrix.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <utility>

#include "desktops/desktop.h"
#include "desktops/private_xvfb.h"
#if MOUSEOVER_DESKTOPS_SWAY
#include "desktops/headless_sway.h"
#endif

namespace mouseover::desktops {

namespace {

std::map<std::pair<std::string, std::string>, Use>& Declared()
{
    // Built on the first call, since Declare runs from static initialisers in other source files,
    // whose order is not fixed.
    static std::map<std::pair<std::string, std::string>, Use> declared;
    return declared;
}

// What the desktop that the environment asks for has.
unsigned ThisDesktop()
{
    if (qt_testing::Desktop::Sway()) {
        unsigned features = kWayland | kSway | kWindowManager;
#if MOUSEOVER_DESKTOPS_SWAY
        if (wayland_testing::Output::FromEnvironment().scale > 1) features |= kScale;
#endif
        return features;
    }
    if (qt_testing::Desktop::Mutter()) return kWayland | kWindowManager | kFrameInTheWindow;
    const x11_testing::Desktop x = x11_testing::Desktop::FromEnvironment();
    return kXServer | (x.windowManager ? kWindowManager : 0u) | (x.dpi > 96 ? kScale : 0u);
}

// A parameterised test by its fixture and its own name, as declared.
Use UseOf(const testing::TestInfo& test)
{
    std::string suite = test.test_suite_name();
    // "Sizes/Keyboard" becomes "Keyboard". With no slash, rfind gives npos, and npos + 1 is 0, so
    // nothing is erased.
    suite.erase(0, suite.rfind('/') + 1);
    std::string name = test.name();
    // "Tab/3" becomes "Tab". The min turns npos into the size, as erase(npos) would throw.
    name.erase(std::min(name.find('/'), name.size()));
    const auto found = Declared().find({suite, name});
    return found != Declared().end() ? found->second : Use(Needs(0));
}

bool RunsOn(const Use& use, unsigned desktop)
{
    if ((use.needs & ~desktop) != 0) return false;
    // An X server alone counts as nothing added. On X with a window manager, Needs(kXServer) alone
    // is turned down, as the bare X desktop covers it; ChangesWith(kWindowManager) beside it lets
    // the test run.
    const unsigned added = desktop & ~kXServer;
    return added == 0 || (added & (use.needs | use.changesWith)) != 0;
}

std::string Named(unsigned features)
{
    static const std::pair<Feature, const char*> kNames[] = {
        {kXServer, "an X server"},
        {kWayland, "a Wayland compositor"},
        {kSway, "sway"},
        {kWindowManager, "a window manager"},
        {kFrameInTheWindow, "a frame that Qt draws inside the window"},
        {kScale, "a scale above 1"},
    };
    std::string names;
    for (const auto& [feature, name] : kNames) {
        if ((features & feature) == 0) continue;
        if (!names.empty()) names += " and ";
        names += name;
    }
    return names;
}

class SkipWhereLacking final : public testing::EmptyTestEventListener {
public:
    explicit SkipWhereLacking(unsigned desktop) : desktop_(desktop) {}

    // A skip told before the test is made keeps it from being made.
    void OnTestStart(const testing::TestInfo& test) override
    {
        const unsigned lacking = UseOf(test).needs & ~desktop_;
        if (lacking != 0)
            GTEST_SKIP() << "needs " << Named(lacking) << ", which this desktop lacks";
    }

private:
    unsigned desktop_;
};

}  // namespace

bool Declare(const char* suite, const char* name, Use use)
{
    Declared().insert_or_assign({suite, name}, use);
    return true;
}

void KeepToThisDesktop(int argc, char** argv)
{
    const unsigned desktop = ThisDesktop();
    bool listing = false;
    for (int i = 1; i < argc; ++i) listing = listing || std::strcmp(argv[i], "--this_desktop") == 0;
    if (!listing) {
        // The listener list takes ownership and deletes it.
        testing::UnitTest::GetInstance()->listeners().Append(new SkipWhereLacking(desktop));
        return;
    }
    std::string elsewhere;
    const testing::UnitTest& tests = *testing::UnitTest::GetInstance();
    for (int i = 0; i < tests.total_test_suite_count(); ++i) {
        const testing::TestSuite& suite = *tests.GetTestSuite(i);
        for (int j = 0; j < suite.total_test_count(); ++j) {
            const testing::TestInfo& test = *suite.GetTestInfo(j);
            if (RunsOn(UseOf(test), desktop)) continue;
            elsewhere += elsewhere.empty() ? "" : ":";
            // The filter matches full names, so the prefix and parameter that UseOf strips stay
            // in.
            elsewhere += std::string(test.test_suite_name()) + "." + test.name();
        }
    }
    if (elsewhere.empty()) return;
    std::string filter = GTEST_FLAG_GET(filter);
    // All after the first '-' excludes: "*" becomes "*-A.b:C.d", and "*-X.y" becomes "*-X.y:A.b".
    filter += filter.find('-') == std::string::npos ? "-" : ":";
    GTEST_FLAG_SET(filter, filter + elsewhere);
}

}  // namespace mouseover::desktops
