// The Win32 example (examples/win32), built against the package as the
// Windows build installs it, on a pointer path over its controls: one inside
// a group box, which like the label the hit test sees through. Its status
// line is read back after each step.
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "example_window.h"
#include "runner.h"
#include "support/narrow.h"

namespace mouseover::wine_testing {

namespace {

using example::Box;

struct ExampleStep {
    std::string place;
    ScreenPoint at;      // in the client area
    std::string status;  // what the status line then names
};

ScreenPoint Centre(Box box)
{
    return {box.x + box.width / 2, box.y + box.height / 2};
}

const std::vector<ExampleStep>& Path()
{
    using namespace example;
    const ScreenPoint loud = Centre(kLoudBox);
    const std::string nothing = testing_support::Narrow(kNothing);
    static const std::vector<ExampleStep> path = {
        {"greetButton", Centre(kGreetBox), "greetButton"},
        // In the group, below its check box.
        {"optionsGroup",
         {kOptionsBox.x + kOptionsBox.width / 2,
          kOptionsBox.y + (kLoudBox.y + kLoudBox.height + kOptionsBox.height) / 2},
         nothing},
        {"loudCheck", {kOptionsBox.x + loud.x, kOptionsBox.y + loud.y}, "loudCheck"},
        {"hintLabel", Centre(kHintBox), nothing},
        {"nameEdit", Centre(kNameBox), "nameEdit"},
        // Between the label and the status line.
        {"background",
         {Centre(kHintBox).x, (kHintBox.y + kHintBox.height + kStatusBox.y) / 2},
         nothing},
    };
    return path;
}

// The toolchain that the Windows build was configured with, from its cache.
std::string Toolchain(const fs::path& build)
{
    std::ifstream cache(build / "CMakeCache.txt");
    const std::string key = "CMAKE_TOOLCHAIN_FILE:FILEPATH=";
    for (std::string line; std::getline(cache, line);) {
        if (line.starts_with(key)) return line.substr(key.size());
    }
    throw Failure("the build at " + build.string() + " names no toolchain");
}

void Run(const std::vector<std::string>& argv, const fs::path& work)
{
    const Output output = RunToEnd(argv, work);
    if (output.status != 0) {
        throw Failure("the example does not build against the installed package: " + argv[0] + " " +
                      argv[1] + " failed:\n" + output.out + output.err);
    }
}

}  // namespace

void CheckInstalledExample(Wine& wine)
{
    const fs::path prefix = wine.work() / "prefix";
    const fs::path build = wine.work() / "example";
    Run({"cmake", "--install", wine.build().string(), "--prefix", prefix.string()}, wine.work());
    Run({"cmake", "-S", MOUSEOVER_WIN32_EXAMPLE, "-B", build.string(), "--toolchain",
         Toolchain(wine.build()), "-DCMAKE_BUILD_TYPE=Release",
         "-DCMAKE_PREFIX_PATH=" + prefix.string()},
        wine.work());
    Run({"cmake", "--build", build.string()}, wine.work());

    const std::wstring_view wide = example::kCaption;
    const std::string caption(wide.begin(), wide.end());
    const std::string prefixText = testing_support::Narrow(example::kStatusPrefix);
    const auto process = wine.Start(build / "mouseover-win32-example.exe", "example.out");
    std::istringstream origin(wine.Probe({"origin", caption}));
    ScreenPoint client;
    if (!(origin >> client.x >> client.y)) throw Failure("the example's window did not open");
    for (const ExampleStep& step : Path()) {
        wine.hand().MovePointer({client.x + step.at.x, client.y + step.at.y});
        const std::string status = prefixText + step.status;
        std::string shown =
            wine.Probe({"text", caption, std::to_string(example::kStatus), status, "10"});
        if (!shown.empty() && shown.back() == '\n') shown.pop_back();
        if (shown != status)
            throw Failure("over " + step.place + " the status line says '" + shown + "'");
    }
    wine.Probe({"close-window", caption});
    const std::optional<int> status = process->WaitForExit(kExitDeadline);
    if (!status) throw Failure("the example did not end after its window was closed");
    if (*status != 0) throw Failure("the example ended with status " + std::to_string(*status));
}

}  // namespace mouseover::wine_testing
