// What a screen reader finds for the Windows program's window, as the probe
// reads it from another program: for each control, the text a reader takes
// for its name (the window text of a button, a check box or a picture, the
// static just before a text box in z-order, whose own text is its content),
// and the name and role that oleacc gives. A label is a static, named by
// its text.
#include <algorithm>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "frmMouseOverTest.h"
#include "runner.h"
#include "support/narrow.h"

namespace mouseover::wine_testing {

namespace {

// oleacc's roles.
constexpr const char* kClient = "10";
constexpr const char* kWindow = "9";
constexpr const char* kText = "42";

enum class From { WindowText, Label };

struct NamedControl {
    std::string control;
    From from;
    std::string name;
    const char* role;  // nullptr: whatever oleacc says; Wine 8 says client of a button or a static
};

const std::vector<NamedControl> kExpected = {
    {"Picture1", From::WindowText, "Picture1", kClient},
    {"Check1", From::WindowText, "Check1", nullptr},
    {"Text1", From::Label, "Text1", kText},
    {"txtEventLog", From::Label, "Event log", kText},
    {"Command2", From::WindowText, "Stop Polling", nullptr},
    {"Command1", From::WindowText, "Start Polling", nullptr},
};

// The probe's line for each object: its window text, the static before it,
// oleacc's name and role, and, for the window, oleacc's window object too.
std::map<std::string, std::vector<std::string>> Parse(const std::string& lines)
{
    std::map<std::string, std::vector<std::string>> objects;
    std::istringstream in(lines);
    for (std::string line; std::getline(in, line);) {
        std::vector<std::string> fields;
        std::istringstream split(line);
        for (std::string field; std::getline(split, field, '\t');) fields.push_back(field);
        if (!fields.empty()) {
            const std::string name = fields.front();
            fields.erase(fields.begin());
            objects[name] = fields;
        }
    }
    return objects;
}

}  // namespace

void CheckAccessibleNames(Wine& wine)
{
    const app::FormDescription& form = app::frmMouseOverTest::Description();
    // A label is named by what it says; any other control added to the
    // window needs its row.
    std::vector<NamedControl> expected = kExpected;
    for (const auto& c : form.controls) {
        const std::string name = testing_support::Narrow(c.name);
        if (c.kind == app::ControlKind::Label) {
            expected.push_back({name, From::WindowText, testing_support::Narrow(c.text), nullptr});
            continue;
        }
        if (std::none_of(kExpected.begin(), kExpected.end(),
                         [&](const NamedControl& row) { return row.control == name; })) {
            throw Failure(name + " has no row");
        }
    }

    DemoProgram program(wine);
    const std::string said = wine.Probe({"names"});
    program.Close();
    const auto objects = Parse(said);
    std::string wrong;
    // Wine 8 in a 64-bit prefix gives another process no object at all
    // (E_NOINTERFACE): what readers take for the names is still checked.
    const bool oleacc = std::any_of(objects.begin(), objects.end(), [](const auto& object) {
        return object.second.size() >= 4 && object.second[3] != "none";
    });
    if (!oleacc) std::printf("note [names] oleacc gives no object here\n");

    const std::string caption = testing_support::Narrow(form.caption);
    const auto window = objects.find("window");
    // Wine 8's oleacc gives no window object; Windows' says a window.
    if (window == objects.end() || window->second.size() != 6 || window->second[0] != caption ||
        (window->second[2] != "none" &&
         (window->second[2] != caption || window->second[3] != kWindow)) ||
        (oleacc && (window->second[4] != caption || window->second[5] != kClient))) {
        wrong += "  the window is not named by its caption\n";
    }
    for (const NamedControl& row : expected) {
        const auto found = objects.find(row.control);
        if (found == objects.end() || found->second.size() != 4) {
            wrong += "  " + row.control + " is missing\n";
            continue;
        }
        const std::vector<std::string>& f = found->second;
        const std::string& taken = row.from == From::WindowText ? f[0] : f[1];
        if (taken != row.name) {
            wrong += "  " + row.control + "'s " +
                     (row.from == From::WindowText ? "window text" : "label") + " is '" + taken +
                     "', not '" + row.name + "'\n";
        }
        if (!oleacc) continue;
        if (f[2] != row.name) {
            wrong += "  oleacc names " + row.control + " '" + f[2] + "', not '" + row.name + "'\n";
        }
        if (row.role != nullptr && f[3] != row.role) {
            wrong += "  oleacc gives " + row.control + " role " + f[3] + ", not " + row.role + "\n";
        }
    }
    if (!wrong.empty())
        throw Failure("what a screen reader says is wrong:\n" + wrong + Shown(said));
}

}  // namespace mouseover::wine_testing
