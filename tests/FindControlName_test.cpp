#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <ostream>
#include <string>

#include "support/peer.h"
#include "support/recorder.h"

namespace mouseover {
namespace {

namespace ms = platform::scripted;
using detector::clsMouseOverPeer;
using testing_support::Narrow;

// Nothing is cached: every access fetches the collection afresh.
struct Visits {
    int fetches;  // Count's included
    // One for each control tested, plus one more to read the name after a match.
    int items;
};

struct LookupCase {
    std::string name;
    // GoogleTest finds this by argument-dependent lookup and prints the case's name in a failure
    // message instead of its raw bytes.
    friend void PrintTo(const LookupCase& c, std::ostream* os) { *os << c.name; }
    // Builds the window and returns the handle to look up.
    std::function<platform::Handle(ms::ScriptedWindowSystem&, ms::ScriptedForm&)> arrange;
    std::string expected;
    Visits visits;
};

ms::ScriptedControl& Add(ms::ScriptedForm& form, std::u16string name)
{
    return form.AddControl(std::move(name), {10, 10, 10, 10});
}

// Label1, Command1, Label2, Text1: a label first and in the middle.
platform::Handle Typical(ms::ScriptedForm& form, std::u16string_view wanted)
{
    form.AddLabel(u"Label1", {});
    Add(form, u"Command1");
    form.AddLabel(u"Label2", {});
    Add(form, u"Text1");
    return form.control(wanted).handle.value_or(platform::kNoWindow);
}

// Typical, with Text1 made to report Command1's handle too.
platform::Handle SharedByCommand1AndText1(ms::ScriptedForm& form)
{
    const platform::Handle shared = Typical(form, u"Command1");
    // Command1 sits at index 1 and Text1 at index 3, so the fetch counts tell which of the two was
    // matched.
    form.control(u"Text1").handle = shared;
    return shared;
}

class Lookup : public ::testing::TestWithParam<LookupCase> {};

TEST_P(Lookup, WalksTheCollectionInOrderUpToTheFirstMatch)
{
    ms::ScriptedWindowSystem system;
    ms::ScriptedForm form(system, {0, 0, 100, 100});
    const platform::Handle hWnd = GetParam().arrange(system, form);
    // Reset after the arrangement, so the counts cover the lookup alone.
    form.collectionFetches = form.itemCalls = 0;

    EXPECT_EQ(Narrow(clsMouseOverPeer::FindControlName(&form, hWnd)), GetParam().expected);
    EXPECT_EQ(form.collectionFetches, GetParam().visits.fetches);
    EXPECT_EQ(form.itemCalls, GetParam().visits.items);
}

INSTANTIATE_TEST_SUITE_P(
    FindControlName, Lookup,
    ::testing::Values(
        LookupCase{
            "EmptyWindow", [](auto&, auto&) { return platform::Handle{0x1234}; }, "None", {1, 0}},
        LookupCase{"MatchFetchesTheControlAgainForItsName",
                   [](auto&, auto& f) { return Typical(f, u"Command1"); },
                   "Command1",
                   {4, 3}},
        LookupCase{"MatchAtTheLastPosition",
                   [](auto&, auto& f) { return Typical(f, u"Text1"); },
                   "Text1",
                   {6, 5}},
        LookupCase{"HandleZero",
                   [](auto&, auto& f) {
                       Typical(f, u"Text1");
                       return platform::kNoWindow;
                   },
                   "None",
                   {5, 4}},
        LookupCase{"TheWatchedWindowItself",
                   [](auto&, auto& f) {
                       Typical(f, u"Text1");
                       return f.handle();
                   },
                   "None",
                   {5, 4}},
        LookupCase{"AnotherProgramsWindow",
                   [](auto& s, auto& f) {
                       Typical(f, u"Text1");
                       return s.CreateNativeWindow({200, 200, 10, 10});
                   },
                   "None",
                   {5, 4}},
        LookupCase{"ChildWindowOfAControl",
                   [](auto& s, auto& f) {
                       return s.CreateNativeWindow({11, 11, 2, 2}, Typical(f, u"Text1"));
                   },
                   "None",
                   {5, 4}},
        LookupCase{"EarlierOfTwoControlsWithOneHandleWins",
                   [](auto&, auto& f) {
                       const platform::Handle shared = SharedByCommand1AndText1(f);
                       Add(f, u"Twin").handle = shared;
                       return shared;
                   },
                   "Command1",
                   {4, 3}},
        LookupCase{"UnreadableNameEndsTheWalk",
                   [](auto&, auto& f) {
                       const platform::Handle shared = SharedByCommand1AndText1(f);
                       f.control(u"Command1").faults.name = true;
                       return shared;
                   },
                   "None",
                   {4, 3}},
        LookupCase{"UnobtainableControlIsPassedOver",
                   [](auto&, auto& f) {
                       const platform::Handle shared = SharedByCommand1AndText1(f);
                       f.control(u"Command1").faults.item = true;
                       return shared;
                   },
                   "Text1",
                   {6, 5}},
        LookupCase{"UnreadableHandleIsPassedOver",
                   [](auto&, auto& f) {
                       const platform::Handle shared = SharedByCommand1AndText1(f);
                       f.control(u"Command1").faults.hWnd = true;
                       return shared;
                   },
                   "Text1",
                   {6, 5}},
        LookupCase{"CountUnreadable",
                   [](auto&, auto& f) {
                       f.faults.count = true;
                       return Typical(f, u"Command1");
                   },
                   "None",
                   {1, 0}},
        LookupCase{"CountBelowZero",
                   [](auto&, auto& f) {
                       f.faults.reportedCount = -5;
                       return Typical(f, u"Command1");
                   },
                   "None",
                   {1, 0}},
        // Count - 1 overflows 32 bits here.
        LookupCase{"CountOfTheSmallest32BitValue",
                   [](auto&, auto& f) {
                       f.faults.reportedCount = std::numeric_limits<std::int32_t>::min();
                       return Typical(f, u"Command1");
                   },
                   "None",
                   {1, 0}},
        LookupCase{"CountBeyondTheSixteenBitIndex",
                   [](auto&, auto& f) {
                       f.faults.reportedCount = std::numeric_limits<std::int32_t>::max();
                       return Typical(f, u"Command1");
                   },
                   "None",
                   {1, 0}},
        // Its last index, 65,537, cut to 16 bits is 1: Command1's.
        LookupCase{"CountWhoseLastIndexWrapsToAValidOne",
                   [](auto&, auto& f) {
                       f.faults.reportedCount = 65538;
                       return Typical(f, u"Command1");
                   },
                   "None",
                   {1, 0}},
        LookupCase{"CollectionUnreadable",
                   [](auto&, auto& f) {
                       f.faults.controls = true;
                       return Typical(f, u"Command1");
                   },
                   "None",
                   {1, 0}},
        LookupCase{"WindowGone",
                   [](auto&, auto& f) {
                       const platform::Handle h = Typical(f, u"Command1");
                       f.Destroy();
                       return h;
                   },
                   "None",
                   {1, 0}}),
    [](const auto& info) { return info.param.name; });

TEST(FindControlName, NoWindowGivenIsNone)
{
    EXPECT_EQ(Narrow(clsMouseOverPeer::FindControlName(nullptr, 0x1000)), "None");
}

TEST(FindControlName, LabelsAreNeverMatchedWhateverTheHandle)
{
    ms::ScriptedWindowSystem system;
    ms::ScriptedForm form(system, {0, 0, 100, 100});
    Typical(form, u"Text1");
    for (const platform::Handle h : {0x0U, 0x1000U, 0x1001U, 0x1002U, 0x1003U, 0xFFFFFFFFU}) {
        const std::string found = Narrow(clsMouseOverPeer::FindControlName(&form, h));
        EXPECT_NE(found, "Label1");
        EXPECT_NE(found, "Label2");
    }
    // Label1 is at index 0, so each of the six lookups reads its handle once, whether or not a
    // later control matches.
    EXPECT_EQ(form.control(u"Label1").hWndReads, 6);
}

// Count - 1 must fit the 16-bit index: 32,768 controls still do, and the
// walk ends at index 32,767 without wrapping.
class LargeWindow : public ::testing::TestWithParam<int> {};

TEST_P(LargeWindow, IndexLimitIsSixteenBits)
{
    const int count = GetParam();
    ms::ScriptedWindowSystem system;
    ms::ScriptedForm form(system, {0, 0, 100, 100});
    for (int i = 0; i < count; ++i) form.AddLabel(u"Label", {});
    // Last sits at index count, so the three sizes put it at 32,766, 32,767 and 32,768.
    ms::ScriptedControl& last = Add(form, u"Last");

    const std::string found = Narrow(clsMouseOverPeer::FindControlName(&form, *last.handle));
    const std::string missing = Narrow(clsMouseOverPeer::FindControlName(&form, 0x7FFFFFFF));

    EXPECT_EQ(found, count + 1 <= 32768 ? "Last" : "None");
    EXPECT_EQ(missing, "None");
    // Each of the two lookups reads this handle once when the walk runs; with 32,769 controls it
    // does not start, and the count stays 0.
    EXPECT_EQ(last.hWndReads, count + 1 <= 32768 ? 2 : 0);
}

INSTANTIATE_TEST_SUITE_P(FindControlName, LargeWindow, ::testing::Values(32766, 32767, 32768));

}  // namespace
}  // namespace mouseover
