// The Windows program's window and resources as Windows shows them, each
// against where it is defined: the caption and the client size in the demo
// window's description, the version record's strings in app/CMakeLists.txt,
// the icon in its file.
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "frmMouseOverTest.h"
#include "runner.h"
#include "support/narrow.h"

namespace mouseover::wine_testing {

namespace {

// Wine's screen unless told otherwise; the window is laid out for it.
constexpr int kDpi = 96;

// As Windows' MulDiv rounds: half away from zero.
int Pixels(int twips)
{
    return (twips * kDpi + 720) / 1440;
}

// The icon file's images, as its directory lists them and the program's icon
// group must too.
std::string IconImages(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto byte = [&](std::size_t at) {
        return static_cast<unsigned>(std::uint8_t(file.at(at)));
    };
    const auto word = [&](std::size_t at) { return byte(at) | byte(at + 1) << 8; };
    std::string images = "icon";
    for (unsigned i = 0; i < word(4); ++i) {
        const std::size_t entry = 6 + 16 * i;
        images += " " + std::to_string(byte(entry)) + "x" + std::to_string(byte(entry + 1)) + "/" +
                  std::to_string(word(entry + 6)) + "-bit";
    }
    return images;
}

std::string Expected()
{
    const app::FormDescription& form = app::frmMouseOverTest::Description();
    const std::string version = MOUSEOVER_PROGRAM_VERSION;
    const std::string text = MOUSEOVER_PROGRAM_VERSION_TEXT;
    std::ostringstream facts;
    facts << "caption \"" << testing_support::Narrow(form.caption) << "\"\n"
          << "client " << Pixels(form.clientWidth) << "x" << Pixels(form.clientHeight) << "\n"
          << "centred yes\n"
          << "version " << version << " \"" << text << "\" product " << version << " \"" << text
          << "\"\n"
          << "CompanyName \"" MOUSEOVER_AUTHORS "\"\n"
          << "FileDescription \"" MOUSEOVER_FILE_DESCRIPTION "\"\n"
          << "LegalCopyright \"" MOUSEOVER_COPYRIGHT "\"\n"
          << "ProductName \"" MOUSEOVER_PRODUCT_NAME "\"\n"
          // The manifest's compatibility GUIDs: Windows Vista, 7, 8, 8.1, and
          // 10 and 11. It declares the system DPI awareness the window is laid
          // out for, and no dependency: Common Controls 6 would change the
          // controls' looks and sizes.
          << "manifest supportedOS {e2011457-1546-43c5-a5fe-008deee3d3f0} "
             "{35138b9a-5d96-4fbd-8e2d-a2440225f93a} {4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38} "
             "{1f676c76-80e1-4239-95bb-83d0f6d0da78} {8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}\n"
          << "manifest dpiAware true dpiAwareness system\n"
          << "manifest dependencies none\n"
          << IconImages(MOUSEOVER_PROGRAM_ICON) << "\n";
    return facts.str();
}

// The path under which Windows programs see a Linux file.
std::string WindowsPath(const fs::path& path)
{
    std::string windows = "Z:" + fs::canonical(path).string();
    for (char& c : windows) {
        if (c == '/') c = '\\';
    }
    return windows;
}

}  // namespace

void CheckWindowFacts(Wine& wine)
{
    DemoProgram program(wine);
    const std::string expected = Expected();
    const std::string actual = wine.Probe({"facts", WindowsPath(wine.program())});
    if (actual != expected) {
        throw Failure("the window or the program's resources are not as expected:\n  expected:\n" +
                      Shown(expected) + "  actual:\n" + Shown(actual));
    }

    // The X window that bears the caption, the client window inside the
    // window manager's frame if there is one, is the very client area that
    // Windows programs see, so the pointer lands where they expect it.
    const app::FormDescription& form = app::frmMouseOverTest::Description();
    const std::string caption = testing_support::Narrow(form.caption);
    const auto window = wine.hand().FindTopLevel(caption);
    if (!window) throw Failure("no X window bears the caption");
    const x11_testing::ScreenRect rect = wine.hand().RectOf(*window);
    const ScreenPoint client = program.At("client");
    const auto shown = [](int w, int h, int x, int y) {
        return std::to_string(w) + "x" + std::to_string(h) + "+" + std::to_string(x) + "+" +
               std::to_string(y);
    };
    const std::string x = shown(rect.width, rect.height, rect.left, rect.top);
    const std::string windows =
        shown(Pixels(form.clientWidth), Pixels(form.clientHeight), client.x, client.y);
    if (x != windows) throw Failure("the X window is at " + x + ", the client area at " + windows);
    program.Close();
}

}  // namespace mouseover::wine_testing
