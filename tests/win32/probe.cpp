// Looks at the running demo program from outside, as another Windows program
// would, for the end-to-end tests under Wine:
//
//   probe places            screen points of every control, of the background
//                           and of the client area's top left corner
//   probe log LINES SECONDS the event log's text, once it has LINES lines or
//                           the time is up, exactly as the control holds it
//   probe focus NAME SECONDS the control with the keyboard focus, as the window
//                           system has it, once it is NAME or the time is up
//   probe close             what the window's close box does
//   probe facts EXE         caption, client size, centring, version and icon
//   probe hold              keeps a hidden window until killed
//
// It finds the window by its class and caption and the controls by where the
// demo window's description puts them.
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "app/frmMouseOverTest.h"
#include "mouseover/platform/platform.h"
#include "mouseover/platform/win32/win32.h"

// A tool of the tests: the project's names are its own.
using namespace mouseover;

namespace {

using Clock = std::chrono::steady_clock;

const platform::FormDescription& Form()
{
    return app::frmMouseOverTest::Description();
}

std::wstring Wide(std::u16string_view text)
{
    return {text.begin(), text.end()};
}

std::string Utf8(std::wstring_view text)
{
    if (text.empty()) return {};
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                         nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size,
                        nullptr, nullptr);
    return out;
}

HWND FindForm(std::chrono::seconds patience)
{
    const std::wstring caption = Wide(Form().caption);
    const auto deadline = Clock::now() + patience;
    for (;;) {
        HWND form = FindWindowW(platform::win32::kFormClassName, caption.c_str());
        if (form != nullptr && IsWindowVisible(form)) return form;
        if (Clock::now() > deadline) return nullptr;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

int Pixels(int twips, int dpi)
{
    return MulDiv(twips, dpi, 1440);
}

struct Dpi {
    int x;
    int y;
};

Dpi ScreenDpi()
{
    HDC screen = GetDC(nullptr);
    const Dpi dpi{GetDeviceCaps(screen, LOGPIXELSX), GetDeviceCaps(screen, LOGPIXELSY)};
    ReleaseDC(nullptr, screen);
    return dpi;
}

RECT ClientRect(const platform::ControlDescription& c, Dpi dpi)
{
    return {Pixels(c.left, dpi.x), Pixels(c.top, dpi.y), Pixels(c.left + c.width, dpi.x),
            Pixels(c.top + c.height, dpi.y)};
}

POINT Centre(const RECT& r)
{
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

// A client point at least `margin` pixels clear of every control and edge.
POINT Background(HWND form, Dpi dpi)
{
    constexpr int margin = 6;
    RECT client;
    GetClientRect(form, &client);
    for (int y = margin; y < client.bottom - margin; ++y) {
        for (int x = margin; x < client.right - margin; ++x) {
            bool clear = true;
            for (const auto& c : Form().controls) {
                RECT r = ClientRect(c, dpi);
                InflateRect(&r, margin, margin);
                const POINT p{x, y};
                if (PtInRect(&r, p)) {
                    clear = false;
                    break;
                }
            }
            if (clear) return {x, y};
        }
    }
    return {0, 0};
}

int Places()
{
    HWND form = FindForm(std::chrono::seconds(60));
    if (form == nullptr) {
        std::fprintf(stderr, "probe: no window\n");
        return 1;
    }
    const Dpi dpi = ScreenDpi();
    const auto print = [form](const std::string& name, POINT p) {
        ClientToScreen(form, &p);
        std::printf("%s %ld %ld\n", name.c_str(), p.x, p.y);
    };
    for (const auto& c : Form().controls) {
        print(std::string(c.name.begin(), c.name.end()), Centre(ClientRect(c, dpi)));
    }
    print("background", Background(form, dpi));
    print("client", POINT{0, 0});
    return 0;
}

// The child window where the description puts the control, nullptr for none
// or for a label.
HWND ControlWindow(HWND form, const platform::ControlDescription& c)
{
    HWND found =
        ChildWindowFromPointEx(form, Centre(ClientRect(c, ScreenDpi())), CWP_SKIPINVISIBLE);
    return found == form ? nullptr : found;
}

std::wstring ReadLog(HWND form)
{
    for (const auto& c : Form().controls) {
        if (c.name != u"txtEventLog") continue;
        HWND log = ControlWindow(form, c);
        if (log == nullptr) return {};
        DWORD_PTR length = 0;
        if (!SendMessageTimeoutW(log, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 5000, &length)) {
            return {};
        }
        std::wstring text(length + 1, L'\0');
        DWORD_PTR copied = 0;
        SendMessageTimeoutW(log, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()),
                            SMTO_ABORTIFHUNG, 5000, &copied);
        text.resize(copied);
        return text;
    }
    return {};
}

std::size_t CountLines(const std::wstring& text)
{
    std::size_t lines = 0;
    for (std::size_t at = text.find(L"\r\n"); at != std::wstring::npos;
         at = text.find(L"\r\n", at + 2)) {
        ++lines;
    }
    return lines;
}

int Log(std::size_t lines, int seconds)
{
    HWND form = FindForm(std::chrono::seconds(seconds));
    if (form == nullptr) {
        std::fprintf(stderr, "probe: no window\n");
        return 1;
    }
    const auto deadline = Clock::now() + std::chrono::seconds(seconds);
    std::wstring text = ReadLog(form);
    while (CountLines(text) < lines && Clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        text = ReadLog(form);
    }
    // Exactly as the control holds it: CR LF stay as they are.
    _setmode(_fileno(stdout), _O_BINARY);
    const std::string bytes = Utf8(text);
    std::fwrite(bytes.data(), 1, bytes.size(), stdout);
    return 0;
}

// The focus of the window's own thread, which GetFocus could not tell
// another program.
std::string FocusedControl(HWND form)
{
    GUITHREADINFO thread{};
    thread.cbSize = sizeof thread;
    if (!GetGUIThreadInfo(GetWindowThreadProcessId(form, nullptr), &thread)) return "unknown";
    if (thread.hwndFocus == nullptr) return "none";
    if (thread.hwndFocus == form) return "window";
    for (const auto& c : Form().controls) {
        if (c.kind == platform::ControlKind::Label) continue;
        if (ControlWindow(form, c) == thread.hwndFocus) return {c.name.begin(), c.name.end()};
    }
    return "another window";
}

int Focus(const std::string& expected, int seconds)
{
    HWND form = FindForm(std::chrono::seconds(seconds));
    if (form == nullptr) {
        std::fprintf(stderr, "probe: no window\n");
        return 1;
    }
    const auto deadline = Clock::now() + std::chrono::seconds(seconds);
    std::string focused = FocusedControl(form);
    while (focused != expected && Clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        focused = FocusedControl(form);
    }
    std::printf("%s\n", focused.c_str());
    return 0;
}

int Close()
{
    HWND form = FindForm(std::chrono::seconds(10));
    if (form == nullptr) {
        std::fprintf(stderr, "probe: no window\n");
        return 1;
    }
    PostMessageW(form, WM_SYSCOMMAND, SC_CLOSE, 0);
    return 0;
}

std::string VersionString(const std::vector<BYTE>& info, const wchar_t* name)
{
    const std::wstring path = std::wstring(L"\\StringFileInfo\\040904B0\\") + name;
    void* value = nullptr;
    UINT size = 0;
    if (!VerQueryValueW(info.data(), path.c_str(), &value, &size) || size == 0) return "none";
    return Utf8(static_cast<const wchar_t*>(value));
}

#pragma pack(push, 1)
struct IconGroupEntry {
    BYTE width;
    BYTE height;
    BYTE colours;
    BYTE reserved;
    WORD planes;
    WORD bitCount;
    DWORD bytes;
    WORD id;
};
#pragma pack(pop)

int Facts(const wchar_t* exe)
{
    HWND form = FindForm(std::chrono::seconds(60));
    if (form == nullptr) {
        std::fprintf(stderr, "probe: no window\n");
        return 1;
    }
    wchar_t caption[256] = {};
    GetWindowTextW(form, caption, 256);
    std::printf("caption \"%s\"\n", Utf8(caption).c_str());
    RECT client;
    GetClientRect(form, &client);
    std::printf("client %ldx%ld\n", client.right, client.bottom);
    RECT frame;
    GetWindowRect(form, &frame);
    const bool centred =
        std::abs((frame.left + frame.right) - GetSystemMetrics(SM_CXSCREEN)) <= 2 &&
        std::abs((frame.top + frame.bottom) - GetSystemMetrics(SM_CYSCREEN)) <= 2;
    std::printf("centred %s\n", centred ? "yes" : "no");

    DWORD ignored = 0;
    std::vector<BYTE> info(GetFileVersionInfoSizeW(exe, &ignored));
    if (info.empty() ||
        !GetFileVersionInfoW(exe, 0, static_cast<DWORD>(info.size()), info.data())) {
        std::printf("version none\n");
    } else {
        VS_FIXEDFILEINFO* fixed = nullptr;
        UINT size = 0;
        VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &size);
        std::printf("version %d.%d.%d.%d \"%s\" product %d.%d.%d.%d \"%s\"\n",
                    HIWORD(fixed->dwFileVersionMS), LOWORD(fixed->dwFileVersionMS),
                    HIWORD(fixed->dwFileVersionLS), LOWORD(fixed->dwFileVersionLS),
                    VersionString(info, L"FileVersion").c_str(), HIWORD(fixed->dwProductVersionMS),
                    LOWORD(fixed->dwProductVersionMS), HIWORD(fixed->dwProductVersionLS),
                    LOWORD(fixed->dwProductVersionLS),
                    VersionString(info, L"ProductVersion").c_str());
    }

    std::printf("icon");
    HMODULE module = LoadLibraryExW(exe, nullptr, LOAD_LIBRARY_AS_DATAFILE);
    // Named after the icon's file, as the backend looks it up.
    std::wstring group;
    for (const char c : Form().icon) {
        group.push_back(static_cast<wchar_t>(std::toupper(static_cast<unsigned char>(c))));
    }
    HRSRC found = module != nullptr ? FindResourceW(module, group.c_str(),
                                                    MAKEINTRESOURCEW(14) /* RT_GROUP_ICON */)
                                    : nullptr;
    if (found != nullptr) {
        const auto* data = static_cast<const BYTE*>(LockResource(LoadResource(module, found)));
        const WORD count = *reinterpret_cast<const WORD*>(data + 4);
        const auto* entries = reinterpret_cast<const IconGroupEntry*>(data + 6);
        for (WORD i = 0; i < count; ++i) {
            std::printf(" %ux%u/%u-bit", entries[i].width, entries[i].height, entries[i].bitCount);
        }
    }
    std::printf("\n");
    return 0;
}

// Wine ends its desktop process soon after the last window on it goes, and on
// a small machine the next program to open a window then waits some 10 s for
// a new one. A hidden window keeps the desktop up between tests; being hidden,
// no hit test ever finds it.
int Hold()
{
    HWND window = CreateWindowExW(0, L"STATIC", L"probe hold", WS_POPUP, 0, 0, 1, 1, nullptr,
                                  nullptr, GetModuleHandleW(nullptr), nullptr);
    if (window == nullptr) return 1;
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) DispatchMessageW(&message);
    return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    const std::wstring command = argc > 1 ? argv[1] : L"";
    if (command == L"places" && argc == 2) return Places();
    if (command == L"log" && argc == 4) {
        return Log(static_cast<std::size_t>(_wtoi(argv[2])), _wtoi(argv[3]));
    }
    if (command == L"focus" && argc == 4) return Focus(Utf8(argv[2]), _wtoi(argv[3]));
    if (command == L"close" && argc == 2) return Close();
    if (command == L"facts" && argc == 3) return Facts(argv[2]);
    if (command == L"hold" && argc == 2) return Hold();
    std::fprintf(stderr,
                 "usage: probe places | log LINES SECONDS | focus NAME SECONDS | close | facts EXE "
                 "| hold\n");
    return 2;
}
